// nec2c built from Debian's source for the page, as the page will run it: in a Web Worker of
// headless Chromium, straight through the worker's messages and through the page's runner,
// against this machine's Debian nec2c on the same decks (the designs of `antena --nec`, a
// dipole over ground written by hand, and decks nec2c refuses). The runner is also driven
// through stand-in workers that hang, never start, fail or answer nonsense. And the page's
// first visit, offline copy included, fetches none of it.
//
//   SITE=build-web/site ANTENA=build/antena node --test tests/web/nec2c_test.mjs
// (scripts/check_web.sh runs it.)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve, launch } from './harness.mjs';

const site = resolve(process.env.SITE || 'build-web/site');
const antena = resolve(process.env.ANTENA || 'build/antena');
const nec2c = process.env.NEC2C || '/usr/bin/nec2c';
const fixtures = join(dirname(fileURLToPath(import.meta.url)), '..', 'fixtures', 'nec');
const testPage = 'nec2c-test.html';

// The decks, each with what nec2c is expected to make of it: 'runs' (status 0) or 'refuses'.
const designDeck = freq => execFileSync(antena, ['--nec', freq], { encoding: 'utf8' });
const decks = [
    { name: 'the 14.2 MHz design', deck: designDeck('14.2'), expect: 'runs' },
    { name: 'the 144.3 MHz design', deck: designDeck('144.3'), expect: 'runs' },
    { name: 'a dipole over Sommerfeld and reflection-coefficient ground',
      deck: readFileSync(join(fixtures, 'dipole-ground.nec'), 'utf8'), expect: 'runs' },
    { name: 'an empty deck', deck: '', expect: 'refuses' },
    { name: 'a card nec2c does not know after the geometry',
      deck: 'CM x\nCE\nGW 1 9 0 0 0 0 0 1 0.001\nGE 0\nFR 0 1 0 0 14 0\nXX\nEN\n', expect: 'refuses' },
    { name: 'a geometry card nec2c does not know', deck: 'CM x\nCE\nXX 1 2 3\n', expect: 'refuses' },
    { name: 'an excitation of a tag no wire has',
      deck: readFileSync(join(fixtures, 'no-such-tag.nec'), 'utf8'), expect: 'refuses' },
];

// This machine's nec2c on a deck, as the terminal's analysis runs it.
function native(deck) {
    const work = mkdtempSync(join(tmpdir(), 'antena-nec2c-'));
    try {
        writeFileSync(join(work, 'deck.nec'), deck);
        const run = spawnSync(nec2c, ['-i', join(work, 'deck.nec'), '-o', join(work, 'deck.out')],
            { encoding: 'utf8', timeout: 60000 });
        const out = join(work, 'deck.out');
        return { output: existsSync(out) ? readFileSync(out, 'utf8') : '', stdout: run.stdout,
                 stderr: run.stderr, status: run.status };
    } finally {
        rmSync(work, { recursive: true, force: true });
    }
}

// The lines nec2c fills with the processor time it took (times()): the fill and factor
// times of each matrix, and the whole run's. They alone may differ between two runs.
const timingLine = /^( {31}FILL: \d+ msec {2}FACTOR: \d+ msec| {2}TOTAL RUN TIME: \d+ msec)$/;

// Equal but for the timing lines, which must stand on the same lines on both sides.
function assertSameOutput(actual, expected, what) {
    const a = actual.split('\n'), e = expected.split('\n');
    assert.equal(a.length, e.length, `${what}: ${a.length} lines, nec2c wrote ${e.length}`);
    for (let i = 0; i < e.length; ++i) {
        if (timingLine.test(e[i])) {
            assert.match(a[i], timingLine, `${what}, line ${i + 1}: not the timing line of nec2c's`);
        } else {
            assert.equal(a[i], e[i], `${what}, line ${i + 1}`);
        }
    }
}

function assertLikeNative(result, expected, { name, expect }) {
    assert.equal(result.failure, null, `${name}: ${result.failure}`);
    assert.equal(expected.status === 0, expect === 'runs', `${name}: nec2c's own status ${expected.status}`);
    assert.equal(result.status, expected.status, `${name}: status`);
    assert.equal(result.stderr, expected.stderr, `${name}: standard error`);
    assert.equal(result.stdout, expected.stdout, `${name}: standard output`);
    assertSameOutput(result.output, expected.output, name);
}

let server, browser, page, errors;
const expected = new Map();
before(async () => {
    for (const d of decks) expected.set(d.name, native(d.deck));
    // The comparison covers the figures: each design's output has its timing lines and more.
    for (const d of decks.filter(c => c.expect === 'runs')) {
        const lines = expected.get(d.name).output.split('\n');
        assert.ok(lines.some(l => timingLine.test(l)) && lines.length > 200, `${d.name}: nec2c's output`);
    }
    server = await serve(site);
    browser = await launch();
    page = await browser.context.newPage();
    errors = [];
    page.on('pageerror', error => errors.push(error.message));
    // A page of the site's origin that loads nothing of the site: the worker's only host.
    await page.route(`${server.url}${testPage}`, route => route.fulfill({
        contentType: 'text/html', body: '<!doctype html><title>nec2c</title>' }));
    await page.goto(`${server.url}${testPage}`);
});
after(async () => {
    await browser?.close();
    server?.close();
});

test('the worker runs each deck as nec2c does, reusing the module it compiled once', async () => {
    const fetchedAt = [];
    const results = [];
    // The first deck again at the end: the second run of a deck in the same worker.
    for (const d of [...decks, decks[0]]) {
        fetchedAt.push(server.stats.paths.length);
        results.push(await page.evaluate(async deck => {
            window.nec2cWorker ??= new Worker('nec2c-worker.js');
            const id = Math.random();
            const messages = [];
            return new Promise(done => {
                window.nec2cWorker.onmessage = ({ data }) => {
                    if (data.id !== id) return;
                    messages.push(data);
                    if (!data.started) done(messages);
                };
                window.nec2cWorker.postMessage({ id, deck, options: {} });
            });
        }, d.deck));
    }
    const fetched = server.stats.paths.slice(fetchedAt[0]);
    assert.deepEqual(fetched.filter(p => p.startsWith('/nec2c')).sort(),
        ['/nec2c-worker.js', '/nec2c.js', '/nec2c.wasm'], 'the first run fetches the module');
    assert.equal(server.stats.paths.length, fetchedAt[1], 'later runs fetch nothing');
    [...decks, decks[0]].forEach((d, i) => {
        const [started, result] = results[i];
        assert.equal(started.started, true, `${d.name}: no start before the result`);
        assertLikeNative(result, expected.get(d.name), d);
    });
    assert.deepEqual(errors, []);
});

test('the worker refuses a message that is not a deck', async () => {
    const cases = [
        { message: null, failure: 'the message is not { deck, options }' },
        { message: { id: 1 }, failure: 'the message has no deck as text' },
        { message: { id: 2, deck: 42 }, failure: 'the message has no deck as text' },
        { message: { id: 3, deck: 'EN\n', options: 'fast' }, failure: 'the options are not an object' },
        { message: { id: 4, deck: 'EN\n', options: { limit: 3 } }, failure: 'unknown option: limit' },
    ];
    const answers = await page.evaluate(messages => {
        const worker = new Worker('nec2c-worker.js');
        return Promise.all(messages.map(message => new Promise(done => {
            worker.addEventListener('message', ({ data }) => {
                if (data.id === (message?.id)) done(data);
            });
            worker.postMessage(message);
        })));
    }, cases.map(c => c.message));
    cases.forEach((c, i) => {
        assert.equal(answers[i].failure, c.failure, JSON.stringify(c.message));
        assert.equal(answers[i].status, null);
        assert.equal(answers[i].output, '');
    });
});

test('the runner gives each deck what nec2c gives, one run after another', async () => {
    const results = await page.evaluate(async list => {
        const { Nec2cRunner } = await import('./nec2c-runner.js');
        const runner = new Nec2cRunner();
        // Handed over all at once: the runner takes them in order.
        const all = await Promise.all(list.map(deck => runner.run(deck, { limitMs: 30000 })));
        runner.close();
        return all;
    }, decks.map(d => d.deck));
    decks.forEach((d, i) => assertLikeNative(results[i], expected.get(d.name), d));
});

// Workers that misbehave, served in place of nec2c's. Each answers a deck that reads 'ok'
// as a run that ended well, so that a runner's next run shows whether it started anew.
const standIns = {
    hangs: `onmessage = ({ data }) => {
        if (data.deck === 'ok') postMessage({ id: data.id, output: 'fine', stdout: '', stderr: '', status: 0, failure: null });
        else { postMessage({ id: data.id, started: true }); for (;;) {} }
    };`,
    'never-starts': `onmessage = ({ data }) => {
        if (data.deck === 'ok') postMessage({ id: data.id, output: 'fine', stdout: '', stderr: '', status: 0, failure: null });
    };`,
    garbage: `onmessage = ({ data }) => {
        if (data.deck === 'ok') postMessage({ id: data.id, output: 'fine', stdout: '', stderr: '', status: 0, failure: null });
        else postMessage({ id: data.id, output: 7, status: 'x' });
    };`,
    'no-status': `onmessage = ({ data }) => {
        if (data.deck === 'ok') postMessage({ id: data.id, output: 'fine', stdout: '', stderr: '', status: 0, failure: null });
        else postMessage({ id: data.id, output: '', stdout: '', stderr: '', status: null, failure: null });
    };`,
    'answers-others-first': `onmessage = ({ data }) => {
        postMessage({ id: data.id + 1000, output: 'not yours', stdout: '', stderr: '', status: 1, failure: null });
        postMessage({ id: data.id, output: data.deck === 'ok' ? 'fine' : 'yours', stdout: '', stderr: 'x', status: 3, failure: null });
    };`,
    throws: `throw new Error('broken stand-in');`,
    'throws-on-deck': `onmessage = ({ data }) => {
        if (data.deck === 'ok') postMessage({ id: data.id, output: 'fine', stdout: '', stderr: '', status: 0, failure: null });
        else throw new Error('no such luck');
    };`,
};

test('the runner ends a worker that hangs, fails or answers nonsense, and starts anew', async () => {
    await page.route(`${server.url}stand-in-*.js`, route => {
        const name = new URL(route.request().url()).pathname.slice('/stand-in-'.length, -'.js'.length);
        if (!(name in standIns)) return route.fulfill({ status: 404, body: '' });
        return route.fulfill({ contentType: 'text/javascript', body: standIns[name] });
    });
    const cases = [
        { worker: 'hangs', failure: /^nec2c did not finish within 0\.4 s$/, next: 'fine' },
        { worker: 'never-starts', failure: /^nec2c could not be loaded within 0\.4 s$/, next: 'fine' },
        { worker: 'garbage', failure: /^nec2c's worker gave no result it could read$/, next: 'fine' },
        { worker: 'no-status', failure: /^nec2c's worker gave no result it could read$/, next: 'fine' },
        { worker: 'answers-others-first', output: 'yours', status: 3, next: 'fine' },
        { worker: 'throws', failure: /^nec2c's worker failed: .*broken stand-in/, next: null },
        { worker: 'throws-on-deck', failure: /^nec2c's worker failed: .*no such luck/, next: 'fine' },
        { worker: 'missing', failure: /^nec2c's worker failed: /, next: null },
    ];
    const outcomes = await page.evaluate(async list => {
        const { Nec2cRunner } = await import('./nec2c-runner.js');
        const results = [];
        for (const name of list) {
            const runner = new Nec2cRunner({ workerUrl: `stand-in-${name}.js` });
            const first = await runner.run('GE 0\nEN\n', { limitMs: 400, loadLimitMs: 400 });
            const second = await runner.run('ok', { limitMs: 400, loadLimitMs: 400 });
            runner.close();
            results.push({ first, second });
        }
        return results;
    }, cases.map(c => c.worker));
    cases.forEach((c, i) => {
        const { first, second } = outcomes[i];
        if (c.failure) {
            assert.match(first.failure ?? '', c.failure, c.worker);
            assert.equal(first.status, null, c.worker);
        } else {
            assert.equal(first.failure, null, c.worker);
            assert.equal(first.output, c.output, c.worker);
            assert.equal(first.status, c.status, c.worker);
        }
        if (c.next) {
            assert.equal(second.failure, null, `${c.worker}: the next run`);
            assert.equal(second.output, c.next, `${c.worker}: the next run`);
        } else {
            assert.notEqual(second.failure, null, `${c.worker}: the next run`);
        }
    });
});

test('the first visit and its offline copy fetch nothing of the simulator', async () => {
    const own = await launch();
    try {
        const visit = await own.context.newPage();
        const from = server.stats.paths.length;
        await visit.goto(`${server.url}?f=14.2`);
        await visit.waitForFunction(() => window.antena?.presents > 0);
        // The offline copy is complete once its worker is active.
        await visit.evaluate(() => navigator.serviceWorker.ready);
        const paths = server.stats.paths.slice(from);
        // (The worker keeps every file of its list, a font the first screen needs not too.)
        assert.ok(paths.includes('/sw.js') && paths.includes('/cp437-6x12.bin'), `the offline copy was made: ${paths}`);
        assert.deepEqual(paths.filter(p => p.includes('nec2c')), []);
    } finally {
        await own.close();
    }
});
