// The page's way to nec2c: the runs of one runner go one after another to a worker of its
// own (nec2c-worker.js), which keeps the compiled module between them; several runners run
// in parallel. A run resolves to { output, stdout, stderr, status, failure }, failure null
// when nec2c ran to its end (whatever its status), else one line saying why there is no
// result. A worker that outlasts a limit, fails or answers nonsense is ended, and the next
// run starts a new one, so no run waits for ever.
//
// A page has no processor clock: the run's limit counts from the moment the worker starts
// nec2c on the deck, so that fetching and compiling the module at the first run (limited
// on its own) does not count against the simulation.
export class Nec2cRunner {
    #url;
    #worker = null;
    #queue = Promise.resolve();
    #nextId = 1;

    constructor({ workerUrl = new URL('nec2c-worker.js', import.meta.url) } = {}) {
        this.#url = workerUrl;
    }

    run(deck, { limitMs = 120000, loadLimitMs = 60000, options = {} } = {}) {
        const result = this.#queue.then(() => this.#start(deck, options, limitMs, loadLimitMs));
        this.#queue = result.catch(() => {});
        return result;
    }

    // The worker starts now (fetching and compiling the module), not at the first run.
    prepare() {
        if (this.#worker) return;
        let worker;
        try {
            worker = new Worker(this.#url);
        } catch {
            return; // said by the first run
        }
        // One that cannot be loaded goes at once, so that the next run says why.
        worker.addEventListener('error', event => {
            event.preventDefault?.();
            worker.terminate();
            if (this.#worker === worker) this.#worker = null;
        });
        this.#worker = worker;
    }

    // Ends the worker, and with it a run under way.
    close() {
        this.#worker?.terminate();
        this.#worker = null;
    }

    #start(deck, options, limitMs, loadLimitMs) {
        return new Promise(resolve => {
            let worker;
            try {
                worker = this.#worker ??= new Worker(this.#url);
            } catch (error) {
                resolve(outcome({ failure: `nec2c's worker could not be started: ${error.message}` }));
                return;
            }
            const id = this.#nextId++;
            let timer = null;
            const limit = (ms, what) => {
                clearTimeout(timer);
                timer = setTimeout(() => finish({ failure: `nec2c ${what} within ${seconds(ms)} s` },
                    false), ms);
            };
            const finish = (result, keepWorker) => {
                clearTimeout(timer);
                worker.removeEventListener('message', onMessage);
                worker.removeEventListener('error', onError);
                worker.removeEventListener('messageerror', onGarbage);
                if (!keepWorker) {
                    worker.terminate();
                    if (this.#worker === worker) this.#worker = null;
                }
                resolve(outcome(result));
            };
            const onMessage = ({ data }) => {
                if (data?.id !== id) return; // not this run's: a late answer is never taken
                if (data.started === true) {
                    limit(limitMs, 'did not finish');
                    return;
                }
                if (!wellFormed(data)) {
                    finish({ failure: "nec2c's worker gave no result it could read" }, false);
                    return;
                }
                finish(data, true);
            };
            const onError = event => {
                event.preventDefault?.();
                finish({ failure: `nec2c's worker failed: ${event.message || 'it could not be loaded'}` },
                    false);
            };
            const onGarbage = () => finish({ failure: "nec2c's worker sent what cannot be read" }, false);
            worker.addEventListener('message', onMessage);
            worker.addEventListener('error', onError);
            worker.addEventListener('messageerror', onGarbage);
            limit(loadLimitMs, 'could not be loaded');
            worker.postMessage({ id, deck, options });
        });
    }
}

const seconds = ms => String(Math.round(ms / 100) / 10);

function wellFormed(data) {
    return typeof data.output === 'string' && typeof data.stdout === 'string' &&
        typeof data.stderr === 'string' &&
        (data.status === null || (Number.isInteger(data.status) && data.status >= 0 && data.status <= 255)) &&
        (data.failure === null || typeof data.failure === 'string') &&
        (data.failure !== null || data.status !== null);
}

function outcome({ output = '', stdout = '', stderr = '', status = null, failure = null }) {
    return { output, stdout, stderr, status, failure };
}
