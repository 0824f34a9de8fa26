// The analysis module in a worker of its own: the terminal's command line, run in passes on
// the nec2c runs the page makes (see analysis_runs.h).
//   in:  { id, args, files }  a pass of the command line `args`; afterwards the files named
//                             (the plots it writes) are read
//        { id, runs }         nec2c's runs: [{ deck, output, stderr, status, failure }]
//        { id, forget: true } every run forgotten
//        { id, options }      which of these options the command line has
//   out: { id, asked }        the pass needs these decks run first (its output is not kept)
//        { id, status, stdout, stderr, files }   the pass is the analysis: what it wrote
//        { id, done: true }, { id, has: {...} }
//        { id, failure }      the module could not be had, or stopped
'use strict';
importScripts('antena-analysis.js'); // createAntenaAnalysis

let module = null;

function load() {
    module ??= (async () => {
        const response = await fetch('antena-analysis.wasm');
        if (!response.ok) throw new Error(`antena-analysis.wasm could not be fetched (HTTP ${response.status})`);
        const compiled = await WebAssembly.compile(await response.arrayBuffer());
        return createAntenaAnalysis({
            instantiateWasm(imports, receive) {
                WebAssembly.instantiate(compiled, imports).then(made => receive(made, compiled));
                return {};
            },
            print: () => {},
            printErr: () => {},
        });
    })();
    module.catch(() => { module = null; }); // asked for again next time
    return module;
}
load();

// Text into the module's memory, NUL-ended; freed by the caller.
function put(m, bytes) {
    const at = m._malloc(bytes.length + 1);
    m.HEAPU8.set(bytes, at);
    m.HEAPU8[at + bytes.length] = 0;
    return at;
}
const encoder = new TextEncoder();
const decoder = new TextDecoder();

function readText(m, name) {
    if (!m.FS.analyzePath(name).exists) return null;
    return decoder.decode(m.FS.readFile(name));
}

function pass(m, args, files) {
    for (const name of files) if (m.FS.analyzePath(name).exists) m.FS.unlink(name);
    const words = put(m, encoder.encode(args.map(a => `${a}\0`).join('')));
    const out = put(m, encoder.encode('/stdout')), err = put(m, encoder.encode('/stderr'));
    let status;
    try {
        status = m._antena_analysis_pass(words, args.length, out, err);
    } finally {
        for (const at of [words, out, err]) m._free(at);
    }
    const asked = [];
    for (let i = 0, n = m._antena_analysis_asked_count(); i < n; ++i)
        asked.push(m.UTF8ToString(m._antena_analysis_asked(i)));
    if (asked.length > 0) return { asked };
    if (status < 0) throw new Error('the analysis could not write its output');
    const read = {};
    for (const name of files) read[name] = readText(m, name);
    return { status, stdout: readText(m, '/stdout') ?? '', stderr: readText(m, '/stderr') ?? '', files: read };
}

function record(m, runs) {
    // A byte past the bound tells the module the text is too large; the rest is not copied.
    const most = m._antena_analysis_longest_output() + 1;
    const bounded = text => encoder.encode((text ?? '').slice(0, most)).subarray(0, most);
    for (const run of runs) {
        const output = bounded(run.output);
        const texts = [encoder.encode(run.deck), output, bounded(run.stderr),
            encoder.encode(run.failure ?? '')].map(bytes => put(m, bytes));
        try {
            const status = Number.isInteger(run.status) ? run.status : -1;
            m._antena_analysis_record(texts[0], status, texts[1], output.length, texts[2], texts[3]);
        } finally {
            for (const at of texts) m._free(at);
        }
    }
}

function options(m, names) {
    const has = {};
    for (const name of names) {
        const at = put(m, encoder.encode(name));
        has[name] = m._antena_analysis_has_option(at) === 1;
        m._free(at);
    }
    return has;
}

let queue = Promise.resolve();
self.onmessage = ({ data }) => {
    const id = data?.id;
    queue = queue.then(async () => {
        try {
            const m = await load();
            if (Array.isArray(data.args)) postMessage({ id, ...pass(m, data.args.map(String), data.files ?? []) });
            else if (Array.isArray(data.runs)) { record(m, data.runs); postMessage({ id, done: true }); }
            else if (data.forget === true) { m._antena_analysis_forget(); postMessage({ id, done: true }); }
            else if (Array.isArray(data.options)) postMessage({ id, has: options(m, data.options.map(String)) });
            else postMessage({ id, failure: 'the message is not one the analysis knows' });
        } catch (error) {
            module = null; // a module that stopped half way is not run again
            postMessage({ id, failure: `the analysis stopped: ${error?.message ?? error}` });
        }
    });
};
