// The program's module: compiled from the stream the page's head began, instantiated with the
// page's adapters, handed the files the page fetched.
import createAntena from './antena.js';

// Resolves with the module once it runs; rejects when it cannot be compiled or instantiated.
export function loadProgram(page) {
    let failed = null;
    const instantiateWasm = (imports, receive) => {
        const compiled = window.antenaModule ?? WebAssembly.compileStreaming(fetch('antena.wasm'));
        compiled.then(wasm => WebAssembly.instantiate(wasm, imports).then(instance => receive(instance, wasm)))
            .catch(error => failed?.(error));
        return {};
    };
    const created = createAntena({ page, instantiateWasm });
    return Promise.race([created, new Promise((_, reject) => { failed = reject; })]);
}

// A file the program can open by name.
export function addFile(module, name, bytes) {
    const at = module._antena_file_buffer(bytes.length);
    module.HEAPU8.set(bytes, at);
    const encoded = new TextEncoder().encode(`${name}\0`);
    const where = module._malloc(encoded.length);
    module.HEAPU8.set(encoded, where);
    module._antena_add_file(where, at, bytes.length);
    module._free(where);
}

// The line the program took last, as it stored it (bytes 32 to 126).
export function typedLine(module) {
    const most = 256, at = module._malloc(most);
    const n = module._antena_typed_line(at, most);
    const line = String.fromCharCode(...module.HEAPU8.subarray(at, at + n));
    module._free(at);
    return line;
}
