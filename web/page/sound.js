// The page's sound: the program's note player feeds the audio worklet's square wave, or, with
// no audio (or muted), keeps its time in silence on a timer.
import { params } from './address.js';

// One player tick of the tone clock, in milliseconds.
export const tickMs = 2048 / 1193182 * 1000;

export class PageAudio {
    // wasmBytes: a function that fetches the audio module the first time sound is needed.
    constructor(wasmBytes) {
        this.wasmBytes = wasmBytes;
        this.module = null;
        this.node = null;
        this.context = null;
        this.starting = false;
        this.timerMode = params.has('mute');
        this.timer = null;
        this.suspendWhenDrained = false;
        this.waiters = [];
        this.drainWaiters = [];
        this.tickBuffer = 0;
    }

    attach(module) {
        this.module = module;
        this.tickBuffer = module._malloc(2 * 4096);
    }

    // Browsers let a page sound only after a gesture: the first key or tap starts the audio.
    // Notes queued before that wait in the queue.
    startOnGesture() {
        if (this.starting || this.timerMode) return;
        this.starting = true;
        try {
            this.context = new AudioContext();
            this.context.resume();
        } catch (error) {
            this.useTimer(error);
            return;
        }
        this.connect().catch(error => this.useTimer(error));
    }

    async connect() {
        await this.context.audioWorklet.addModule('worklet.js');
        const node = new AudioWorkletNode(this.context, 'antena-square', {
            numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
            processorOptions: { wasm: await this.wasmBytes() },
        });
        node.port.onmessage = event => this.fromWorklet(event.data);
        node.connect(this.context.destination);
        // A context the browser keeps from running would hold the notes for ever.
        await Promise.race([this.context.resume(), new Promise(done => setTimeout(done, 1000))]);
        if (this.context.state !== 'running') {
            this.context.close();
            throw new Error(`the audio context stays ${this.context.state}`);
        }
        this.node = node;
        if (this.playing()) node.port.postMessage({ start: true });
    }

    useTimer(error) {
        if (error) console.warn('antena: no audio, the notes keep their time in silence:', error);
        this.node = null;
        this.timerMode = true;
        if (this.playing()) this.startTimer();
    }

    playing() { return this.module !== null && this.module._antena_player_playing() !== 0; }

    playerStarted() {
        if (this.node) {
            this.suspendWhenDrained = false;
            this.context.resume(); // also after a suspension still under way
            this.node.port.postMessage({ start: true });
        } else if (this.timerMode) {
            this.startTimer();
        }
    }

    waitForPlayer() { return new Promise(resolve => this.waiters.push(resolve)); }

    // The end: the last notes must be heard before the program ends.
    finish() {
        if (!this.node) return Promise.resolve();
        return new Promise(resolve => {
            this.drainWaiters.push(resolve);
            setTimeout(resolve, 1000);
            this.node.port.postMessage({ drain: true });
        });
    }

    runTicks(most) {
        const m = this.module;
        const count = m._antena_player_ticks(Math.min(most, 4096), this.tickBuffer);
        const ticks = new Uint16Array(m.HEAPU16.buffer, this.tickBuffer, count).slice();
        const waiters = this.waiters;
        this.waiters = [];
        for (const wake of waiters) wake();
        return ticks;
    }

    fromWorklet(message) {
        if (message.need) {
            const ticks = this.runTicks(message.need);
            const playing = this.playing();
            this.node.port.postMessage({ ticks, playing }, [ticks.buffer]);
            if (!playing) {
                // Idle: once the last note has been heard the context stops until the next.
                this.suspendWhenDrained = true;
                this.node.port.postMessage({ drain: true });
            }
        }
        if (message.drained) {
            const waiters = this.drainWaiters;
            this.drainWaiters = [];
            for (const done of waiters) done();
            if (this.suspendWhenDrained && !this.playing()) this.context.suspend();
        }
    }

    // Silence in real time: absolute deadlines, one wake-up per note boundary.
    startTimer() {
        if (this.timer !== null) return;
        this.origin = performance.now();
        this.ticksDone = 0;
        this.schedule();
    }

    schedule() {
        const boundary = this.module._antena_player_boundary();
        if (boundary === 0) {
            this.timer = null;
            return;
        }
        const due = this.origin + (this.ticksDone + boundary) * tickMs;
        this.timer = setTimeout(() => this.fire(), Math.max(0, due - performance.now()));
    }

    fire() {
        const now = Math.floor((performance.now() - this.origin) / tickMs);
        const due = Math.max(1, now - this.ticksDone);
        this.runTicks(due);
        this.ticksDone += due;
        this.schedule();
    }
}
