// The audio worklet: renders the tone generator's square wave at the context's own rate from
// the divisors of the player ticks the page hands over. It asks for ticks a little ahead of
// what it plays, so the page's note player runs on this clock.
const ticksAhead = 48, ticksLow = 24, largestPush = 4096;

class AntenaSquare extends AudioWorkletProcessor {
    constructor(options) {
        super();
        const o = options.processorOptions;
        const imports = { wasi_snapshot_preview1: { proc_exit: code => { throw new Error(`exit ${code}`); } } };
        this.wasm = new WebAssembly.Instance(new WebAssembly.Module(o.wasm), imports).exports;
        this.wasm._initialize();
        this.wasm.audio_init(sampleRate);
        this.live = false;
        this.asked = false;
        this.drainAsked = false;
        if (o.ticks) this.push(o.ticks);
        this.port.onmessage = event => this.receive(event.data);
    }

    push(ticks) {
        for (let at = 0; at < ticks.length;) {
            const n = Math.min(largestPush, ticks.length - at);
            new Uint16Array(this.wasm.memory.buffer, this.wasm.audio_staging(), n)
                .set(ticks.subarray(at, at + n));
            const taken = this.wasm.audio_push(n);
            at += taken;
            if (taken < n) break; // full: cannot happen with the page's lookahead
        }
    }

    receive(message) {
        if (message.start) this.setLive(true);
        if (message.ticks) {
            this.asked = false;
            this.push(message.ticks);
            this.setLive(message.playing);
        }
        if (message.drain) this.drainAsked = true;
    }

    setLive(live) {
        this.live = live;
        this.wasm.audio_set_live(live ? 1 : 0);
    }

    askForTicks() {
        if (!this.live || this.asked) return;
        const pending = this.wasm.audio_pending();
        if (pending >= ticksLow) return;
        this.asked = true;
        this.port.postMessage({ need: ticksAhead - pending });
    }

    process(inputs, outputs) {
        const channels = outputs[0];
        const frames = channels[0].length;
        const at = this.wasm.audio_render(frames);
        const samples = new Float32Array(this.wasm.memory.buffer, at, frames);
        for (const channel of channels) channel.set(samples);
        this.askForTicks();
        if (this.drainAsked && !this.live && this.wasm.audio_pending() === 0 &&
            this.wasm.audio_settled()) {
            this.drainAsked = false;
            this.port.postMessage({ drained: true });
        }
        return true;
    }
}

registerProcessor('antena-square', AntenaSquare);
