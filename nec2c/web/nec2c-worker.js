// nec2c in a worker of its own, one deck at a time.
//   in:  { id, deck, options }  deck: the NEC-2 input as text; options: none are known yet
//   out: { id, started: true }  when nec2c starts on the deck (what a time limit counts)
//        { id, output, stdout, stderr, status, failure }
// output is the text nec2c wrote to its output file ('' if none), status its exit status as
// a process would have it (0 to 255), failure null when nec2c ran to its end, whatever its
// status, else one line saying why there is no result (the module could not be fetched,
// nec2c crashed). The module is fetched and compiled as the worker starts and kept; every run
// gets a fresh instance of it, since nec2c keeps its state in globals and ends with exit(),
// with the deck and the output on that instance's in-memory file system.
'use strict';
importScripts('nec2c.js'); // createNec2c

let compiled = null;

function compile() {
    if (!compiled) {
        compiled = (async () => {
            const response = await fetch('nec2c.wasm');
            if (!response.ok) throw new Error(`nec2c.wasm could not be fetched (HTTP ${response.status})`);
            return WebAssembly.compile(await response.arrayBuffer());
        })();
        // A module that could not be had is asked for again at the next run.
        compiled.catch(() => { compiled = null; });
    }
    return compiled;
}

async function instance(module, sink) {
    let failed;
    const failure = new Promise((_, reject) => { failed = reject; });
    return Promise.race([failure, createNec2c({
        instantiateWasm(imports, receive) {
            WebAssembly.instantiate(module, imports).then(made => receive(made, module), failed);
            return {};
        },
        print: text => { sink.stdout += `${text}\n`; },
        printErr: text => { sink.stderr += `${text}\n`; },
    })]);
}

async function run(id, deck) {
    const module = await compile();
    const sink = { stdout: '', stderr: '' };
    const nec2c = await instance(module, sink);
    nec2c.FS.writeFile('/deck.nec', deck);
    postMessage({ id, started: true });
    let status;
    try {
        status = nec2c.callMain(['-i', '/deck.nec', '-o', '/deck.out']);
    } catch (error) {
        return { ...sink, output: '', status: null, failure: `nec2c stopped: ${error?.message ?? error}` };
    }
    const output = nec2c.FS.analyzePath('/deck.out').exists
        ? nec2c.FS.readFile('/deck.out', { encoding: 'utf8' }) : '';
    // exit(-1) is 255 to whoever waits for a process.
    return { ...sink, output, status: status & 255, failure: null };
}

function refusal(data) {
    if (data === null || typeof data !== 'object') return 'the message is not { deck, options }';
    if (typeof data.deck !== 'string') return 'the message has no deck as text';
    const options = data.options ?? {};
    if (typeof options !== 'object') return 'the options are not an object';
    const unknown = Object.keys(options);
    if (unknown.length > 0) return `unknown option: ${unknown[0]}`;
    return null;
}

compile().catch(() => {}); // a module that cannot be had is said by the first run

let queue = Promise.resolve();
self.onmessage = ({ data }) => {
    const id = data?.id;
    queue = queue.then(async () => {
        const refused = refusal(data);
        const empty = { id, output: '', stdout: '', stderr: '', status: null };
        if (refused) {
            postMessage({ ...empty, failure: refused });
            return;
        }
        try {
            postMessage({ id, ...await run(id, data.deck) });
        } catch (error) {
            postMessage({ ...empty, failure: `nec2c could not start: ${error?.message ?? error}` });
        }
    });
};
