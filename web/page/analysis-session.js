// An analysis as the page runs it: the terminal's command line in the analysis worker, in
// passes, and the nec2c runs each pass asks for on nec2c's workers (as many at once as the
// browser reports processors, and as the pass has runs), until a pass asks for none: that
// pass's output is the analysis. The runs are kept between the command lines of a session
// (the report's runs serve the match), and a run is never made twice.
import { Nec2cRunner } from './nec2c-runner.js';

export class AnalysisSession {
    #worker = null;
    #nextId = 1;
    #waiting = new Map(); // id -> { resolve, reject, timer }
    #runners = [];
    #parallel;
    #messageLimitMs;
    #runLimits;
    #made = new Set(); // decks run so far
    #closed = false;

    constructor({ parallel = navigator.hardwareConcurrency || 1, messageLimitMs = 60000,
        runLimitMs = 120000, loadLimitMs = 60000 } = {}) {
        this.#parallel = Math.max(1, Math.min(16, Math.floor(parallel) || 1));
        this.#messageLimitMs = messageLimitMs;
        this.#runLimits = { limitMs: runLimitMs, loadLimitMs };
    }

    // The analysis worker, and nec2c's first workers, start fetching and compiling now.
    prepare() {
        this.#analysisWorker();
        while (this.#runners.length < Math.min(2, this.#parallel)) this.#addRunner().prepare();
    }

    // Which of these options the analysis has (an option of a later build shows a control).
    async options(names) {
        return (await this.#ask({ options: names })).has;
    }

    // The command line `args` to its end: { status, stdout, stderr, files } (each file named in
    // `files` as the analysis wrote it, or null). onProgress({ made, running }) as runs go.
    async run(args, { files = [], onProgress = () => {} } = {}) {
        for (;;) {
            const pass = await this.#ask({ args, files });
            if (!pass.asked) return { status: pass.status, stdout: pass.stdout, stderr: pass.stderr, files: pass.files };
            for (const deck of pass.asked)
                if (this.#made.has(deck)) throw new Error('the analysis asked again for a run it has');
            onProgress({ made: this.#made.size, running: pass.asked.length });
            const runs = await Promise.all(pass.asked.map(async (deck, i) => {
                const result = await this.#runner(i).run(deck, this.#runLimits);
                this.#made.add(deck);
                onProgress({ made: this.#made.size, running: pass.asked.length - i - 1 });
                return { deck, ...result };
            }));
            if (this.#closed) throw new Error('the analysis was stopped');
            await this.#ask({ runs });
        }
    }

    // Every worker ended; whatever waits is told so.
    close() {
        this.#closed = true;
        this.#worker?.terminate();
        this.#worker = null;
        for (const runner of this.#runners) runner.close();
        this.#runners = [];
        this.#failAll('the analysis was stopped');
    }

    #addRunner() {
        const runner = new Nec2cRunner({ workerUrl: new URL('nec2c-worker.js', import.meta.url) });
        this.#runners.push(runner);
        return runner;
    }

    // The runs of a pass shared out over the runners, one more runner per run up to the
    // processors.
    #runner(i) {
        const slot = i % this.#parallel;
        while (this.#runners.length <= slot) this.#addRunner();
        return this.#runners[slot];
    }

    #analysisWorker() {
        if (this.#closed) throw new Error('the analysis was stopped');
        if (this.#worker) return this.#worker;
        const worker = new Worker(new URL('analysis-worker.js', import.meta.url));
        worker.addEventListener('message', ({ data }) => {
            const waiting = this.#waiting.get(data?.id);
            if (!waiting) return;
            this.#waiting.delete(data.id);
            clearTimeout(waiting.timer);
            if (typeof data.failure === 'string') waiting.reject(new Error(data.failure));
            else waiting.resolve(data);
        });
        const broken = why => {
            this.#drop(worker);
            this.#failAll(why);
        };
        worker.addEventListener('error', event => {
            event.preventDefault?.();
            broken(`the analysis could not be loaded${event.message ? `: ${event.message}` : ''}`);
        });
        worker.addEventListener('messageerror', () => broken('the analysis sent what cannot be read'));
        this.#worker = worker;
        return worker;
    }

    #ask(message) {
        const worker = this.#analysisWorker();
        const id = this.#nextId++;
        return new Promise((resolve, reject) => {
            const timer = setTimeout(() => {
                this.#waiting.delete(id);
                this.#drop(worker);
                this.#failAll('the analysis did not answer');
                reject(new Error(`the analysis did not answer within ${Math.round(this.#messageLimitMs / 1000)} s`));
            }, this.#messageLimitMs);
            this.#waiting.set(id, { resolve, reject, timer });
            worker.postMessage({ id, ...message });
        });
    }

    // A worker that failed goes, and the runs it knew with it: a new one starts afresh.
    #drop(worker) {
        worker.terminate();
        if (this.#worker === worker) {
            this.#worker = null;
            this.#made.clear();
        }
    }

    #failAll(why) {
        for (const { reject, timer } of this.#waiting.values()) {
            clearTimeout(timer);
            reject(new Error(why));
        }
        this.#waiting.clear();
    }
}
