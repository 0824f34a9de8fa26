// Shared by the browser tests and the benchmarks: a static server on 127.0.0.1 for the built
// site, and the system's Chromium launched headless through playwright-core.
import { createServer } from 'node:http';
import { readFile, mkdtemp, rm } from 'node:fs/promises';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { chromium } from 'playwright-core';

const types = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
    '.wasm': 'application/wasm', '.png': 'image/png',
    '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json',
};

// Serves `root` with plain responses: no special headers. Counts the bytes it sends, and
// keeps the path of every request. `extra` maps further paths ('/other.html') to their
// bodies, served beside the folder's files.
export async function serve(root, extra = {}) {
    const stats = { bytes: 0, requests: 0, paths: [] };
    // Room for a long address (a link with a long ?f=).
    const server = createServer({ maxHeaderSize: 4 << 20 }, async (request, response) => {
        const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
        stats.paths.push(path);
        if (path.includes('..')) { response.writeHead(400).end(); return; }
        if (Object.hasOwn(extra, path)) {
            response.writeHead(200, { 'Content-Type': types[extname(path)] || 'text/plain', 'Cache-Control': 'no-store' })
                .end(extra[path]);
            return;
        }
        const file = join(root, path.endsWith('/') ? join(path, 'index.html') : path);
        try {
            const body = await readFile(file);
            stats.bytes += body.length;
            ++stats.requests;
            response.writeHead(200, {
                'Content-Type': types[extname(file)] || 'application/octet-stream',
                'Cache-Control': 'no-store',
            }).end(body);
        } catch {
            response.writeHead(404).end();
        }
    });
    await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
    const { port } = server.address();
    return { url: `http://127.0.0.1:${port}/`, stats, close: () => server.close() };
}

export function chromiumPath() {
    return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
}

const chromiumArgs = () => {
    const args = ['--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync'];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    return args;
};

// A fresh profile every time; --no-sandbox only where Chromium refuses to run without it. The
// browser speaks Spanish, the program's language, unless asked otherwise.
export async function launch({ locale = 'es-ES' } = {}) {
    const profile = await mkdtemp(join(tmpdir(), 'antena-chromium-'));
    const args = chromiumArgs();
    const context = await chromium.launchPersistentContext(profile, {
        executablePath: chromiumPath(), headless: true, args,
        viewport: { width: 1320, height: 900 }, locale,
    });
    return {
        context,
        close: async () => { await context.close(); await rm(profile, { recursive: true, force: true }); },
    };
}

// The browser alone, for visits each in a new context of their own (nothing shared: no cache,
// no offline copy).
export function launchBrowser() {
    return chromium.launch({ executablePath: chromiumPath(), headless: true, args: chromiumArgs() });
}
