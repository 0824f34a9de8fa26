// The page's key queue (web/page/keys.js) beside a queue that takes with Array.shift, as the
// page's once did: N keys pushed, then taken one by one, for N from a thousand to a million
// (a long ?f= or paste was once a million keys). Prints ns a key, min / median / max of RUNS
// runs, and the ratio of the medians; constant work a key shows as the same ns at every N.
// Nothing here passes or fails.
//
//   node bench/web/key_queue_bench.mjs [SITE_DIR] [RUNS]     (after scripts/build_web.sh)
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { performance } from 'node:perf_hooks';

const site = resolve(process.argv[2] || 'build-web/site');
const runs = Number(process.argv[3] || 5);
const { KeyQueue } = await import(pathToFileURL(join(site, 'keys.js')).href);

class ShiftQueue {
    constructor() { this.keys = []; }
    push(packed) { this.keys.push(packed); }
    poll() { return this.keys.length > 0 ? this.keys.shift() : -1; }
}

const stats = values => {
    const s = [...values].sort((a, b) => a - b);
    return { min: s[0], median: s[Math.floor(s.length / 2)], max: s.at(-1) };
};
const perKey = (Queue, n) => {
    const queue = new Queue();
    const start = performance.now();
    for (let i = 0; i < n; ++i) queue.push(0x30 + (i % 10));
    let sum = 0;
    for (let i = 0; i < n; ++i) sum += queue.poll();
    const ns = (performance.now() - start) * 1e6 / n;
    if (sum <= 0 || queue.poll() !== -1) throw new Error('lost keys');
    return ns;
};

console.log(`keys pushed then taken, ns a key, ${runs} runs${''.padEnd(11)}min  median     max`);
for (const n of [1e3, 1e4, 1e5, 1e6]) {
    const page = stats(Array.from({ length: runs }, () => perKey(KeyQueue, n)));
    const shift = stats(Array.from({ length: runs }, () => perKey(ShiftQueue, n)));
    for (const [name, s] of [['KeyQueue', page], ['Array.shift', shift]])
        console.log(`  ${String(n).padStart(8)} ${name.padEnd(12)}${'' .padEnd(18)}${s.min.toFixed(1).padStart(8)}` +
            `${s.median.toFixed(1).padStart(8)}${s.max.toFixed(1).padStart(8)}`);
    console.log(`  ${''.padEnd(8)} Array.shift / KeyQueue, medians: ${(shift.median / page.median).toFixed(2)}`);
}
