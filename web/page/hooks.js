// What the tests and benchmarks reach through window.antena: the running program's cells,
// the text layer, the layout, the sound's ticks and the chime rendered offline.
import { tickMs } from './sound.js';

export function testHooks(hooks, { module, display, layout, audio, audioModule, statusLine, ended }) {
    Object.assign(hooks, {
        module,
        display,
        layout,
        ended,
        cells: () => {
            const at = module._antena_cell_storage();
            return at ? Array.from(module.HEAPU8.subarray(at, at + 4000)) : null;
        },
        textRows: () => display.textRows.map(div => div.textContent),
        // The cell size the window asks for is the one drawn.
        settled: () => layout.settled(),
        cursor: () => display.cursorState,
        status: () => statusLine.textContent,
        chimeTicks: () => {
            const at = module._malloc(2 * 65536);
            const n = module._antena_chime_ticks(at, 65536);
            const ticks = new Uint16Array(module.HEAPU16.buffer, at, n).slice();
            module._free(at);
            return ticks;
        },
        // The chime through the page's own worklet, rendered offline at the given rate.
        renderChimeOffline: async rate => {
            const ticks = hooks.chimeTicks();
            const frames = Math.ceil((ticks.length * tickMs / 1000 + 0.01) * rate);
            const context = new OfflineAudioContext(1, frames, rate);
            await context.audioWorklet.addModule('worklet.js');
            const node = new AudioWorkletNode(context, 'antena-square', {
                numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
                processorOptions: { wasm: await audioModule(), ticks },
            });
            node.connect(context.destination);
            const rendered = await context.startRendering();
            return Array.from(rendered.getChannelData(0));
        },
    });
}
