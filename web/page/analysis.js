// The analysis below the screen, fetched the first time it is asked for: the design of the
// entry on the screen through nec2c, with the terminal's own texts (`antena --analyze`, its
// pattern plots, `--analyze --match`, `--build-sheet` in metric or imperial units) and the
// deck and the cut list to save (`--nec`, `--build-sheet --csv`).
import { params } from './address.js';
import { AnalysisSession } from './analysis-session.js';

// The offline copy keeps the analysis's files from now on (the page may have fetched them
// before its worker answered for it).
if ('serviceWorker' in navigator && !params.has('no-offline'))
    navigator.serviceWorker.ready.then(registration => registration.active?.postMessage('keep-analysis'))
        .catch(() => {});

const english = document.documentElement.lang === 'en';
const words = english ? {
    title: entry => `Analysis of ${entry} MHz with nec2c`,
    loading: 'Loading the simulator…',
    running: ({ made, running }) => `Simulating with nec2c: ${running} run${running === 1 ? '' : 's'} under way, ${made} done…`,
    matching: 'Designing the match and proving it in nec2c…',
    done: (runs, seconds) => `Done: ${runs} nec2c run${runs === 1 ? '' : 's'} in ${seconds} s.`,
    failed: why => `The analysis failed: ${why}`,
    report: 'Report (antena --analyze)',
    patterns: 'Radiation patterns',
    patternsAlt: entry => `Radiation patterns at ${entry} MHz, horizontal and vertical plane`,
    swr: 'SWR across the band',
    swrAlt: entry => `SWR against 50 ohm around ${entry} MHz`,
    match: 'Match to 50 ohm coax (antena --analyze --match)',
    waiting: 'Under way…',
    sheet: 'Cut list (antena --build-sheet)',
    units: 'Units',
    metric: 'metres',
    imperial: 'feet and inches',
    saveDeck: 'Save the NEC-2 deck (.nec)',
    saveSheet: 'Save the cut list (.csv)',
    optimize: 'Optimise',
    headline: (entry, f) => `Analysis of ${entry} MHz: gain ${f.gain} dBi, front to back ${f.fb} dB, ` +
        `feed ${f.r} ${f.sign} ${f.x}j ohm, SWR ${f.swr} against 50 ohm, ${f.balun} through the balun.`,
    finished: entry => `Analysis of ${entry} MHz ready.`,
    matched: 'The match is ready.',
    box: what => `${what}, scrolls sideways`,
} : {
    title: entry => `Análisis de ${entry} MHz con nec2c`,
    loading: 'Cargando el simulador…',
    running: ({ made, running }) => `Simulando con nec2c: ${running} en curso, ${made} hecha${made === 1 ? '' : 's'}…`,
    matching: 'Diseñando la adaptación y comprobándola en nec2c…',
    done: (runs, seconds) => `Listo: ${runs} simulaci${runs === 1 ? 'ón' : 'ones'} de nec2c en ${seconds} s.`,
    failed: why => `El análisis falló: ${why}`,
    report: 'Informe (antena --analyze)',
    patterns: 'Diagramas de radiación',
    patternsAlt: entry => `Diagramas de radiación a ${entry} MHz, plano horizontal y vertical`,
    swr: 'ROE en la banda',
    swrAlt: entry => `ROE con 50 ohm alrededor de ${entry} MHz`,
    match: 'Adaptación a coaxial de 50 ohm (antena --analyze --match)',
    waiting: 'En curso…',
    sheet: 'Lista de cortes (antena --build-sheet)',
    units: 'Unidades',
    metric: 'metros',
    imperial: 'pies y pulgadas',
    saveDeck: 'Guardar el mazo NEC-2 (.nec)',
    saveSheet: 'Guardar la lista de cortes (.csv)',
    optimize: 'Optimizar',
    headline: (entry, f) => `Análisis de ${entry} MHz: ganancia ${f.gain} dBi, delante-detrás ${f.fb} dB, ` +
        `impedancia ${f.r} ${f.sign} ${f.x}j ohm, ROE ${f.swr} con 50 ohm, ${f.balun} con el balun.`,
    finished: entry => `Análisis de ${entry} MHz listo.`,
    matched: 'La adaptación está lista.',
    box: what => `${what}, se desplaza a los lados`,
};

// The panel, made once, between the program's part of the page and what the page says of
// itself.
function element(tag, attributes = {}, ...children) {
    const e = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes)) e.setAttribute(name, value);
    e.append(...children);
    return e;
}

function textBox(name, label) {
    // Focusable, so that a keyboard scrolls it too.
    return element('pre', { id: `analysis-${name}`, class: 'analysis-text', tabindex: '0', role: 'region',
        'aria-label': words.box(label) });
}

let panel = null;
function makePanel() {
    if (panel) return panel;
    const link = element('link', { rel: 'stylesheet', href: new URL('analysis.css', import.meta.url).href });
    document.head.append(link);
    const title = element('h2', { id: 'analysis-title', tabindex: '-1' });
    const progress = element('p', { id: 'analysis-progress' });
    const report = textBox('report', words.report);
    const patterns = element('img', { id: 'analysis-patterns', width: '800', height: '440' });
    const swr = element('img', { id: 'analysis-swr' });
    const swrFigure = element('figure', { hidden: '' }, swr, element('figcaption', {}, words.swr));
    const match = textBox('match', words.match);
    const sheet = textBox('sheet', words.sheet);
    const units = element('fieldset', { id: 'analysis-units' }, element('legend', {}, words.units));
    for (const [value, label] of [['metric', words.metric], ['imperial', words.imperial]]) {
        const input = element('input', { type: 'radio', name: 'analysis-units', value });
        if (value === 'metric') input.checked = true;
        units.append(element('label', {}, input, ` ${label}`));
    }
    const saveDeck = element('button', { type: 'button', id: 'analysis-save-deck' }, words.saveDeck);
    const saveSheet = element('button', { type: 'button', id: 'analysis-save-sheet' }, words.saveSheet);
    const optimize = element('button', { type: 'button', id: 'analysis-optimize', hidden: '' }, words.optimize);
    const optimized = textBox('optimized', words.optimize);
    optimized.hidden = true;
    const section = element('section', { id: 'analysis', 'aria-labelledby': 'analysis-title', hidden: '' },
        title, progress,
        element('h3', {}, words.report), report,
        element('figure', {}, patterns, element('figcaption', {}, words.patterns)), swrFigure,
        element('h3', {}, words.match), match,
        element('h3', {}, words.sheet), units, sheet,
        element('p', { class: 'analysis-saves' }, saveDeck, ' ', saveSheet, ' ', optimize), optimized);
    document.getElementById('app').after(section);
    panel = { section, title, progress, report, patterns, swr, swrFigure, match, sheet, units, saveDeck,
        saveSheet, optimize, optimized, texts: {}, urls: [] };
    units.addEventListener('change', showSheet);
    saveDeck.addEventListener('click', () => save(panel.texts.deck, 'nec', 'application/octet-stream'));
    saveSheet.addEventListener('click', () => save(panel.texts.csv?.[unitsShown()], 'csv', 'text/csv'));
    optimize.addEventListener('click', () => optimise());
    return panel;
}

const unitsShown = () => panel.units.querySelector('input:checked')?.value ?? 'metric';

function showSheet() {
    const text = panel.texts.sheet?.[unitsShown()];
    panel.sheet.textContent = text ?? '';
}

// A name a file system takes whatever the entry holds.
const fileName = (entry, kind) => `antena-${entry.replace(/[^0-9A-Za-z.,+-]/g, '_')}${kind === 'csv' ? '-cut-list' : ''}.${kind}`;

function save(text, kind, type) {
    if (typeof text !== 'string' || !panel.entry) return;
    const url = URL.createObjectURL(new Blob([text], { type }));
    const a = element('a', { href: url, download: fileName(panel.entry, kind) });
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// A plot as an image of the SVG the analysis wrote: shown, never run as part of the page.
function showPlot(img, svg, alt) {
    if (!svg) {
        img.removeAttribute('src');
        return;
    }
    const url = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
    panel.urls.push(url);
    img.alt = alt;
    img.src = url;
    panel.svgs ??= new Map();
    panel.svgs.set(img.id, svg);
}

// The figures of the design frequency's row (marked '>'), as the report prints them.
function headline(report) {
    const row = /^>\s+[\d.]+\s+(-?[\d.]+)\s+(-?[\d.]+)\s+(-?[\d.]+) ([+-])\s*([\d.]+)j\s+(\S+)\s+(\S+)/m.exec(report);
    if (!row) return null;
    const [, gain, fb, r, sign, x, swr, balun] = row;
    return { gain, fb, r, sign, x, swr, balun };
}

// What the analysis said of the entry on standard error (its first line: what follows is of
// the plot files the page named), or its status.
const failureOf = result => result.stderr.split('\n').find(line => line.trim() !== '') ??
    `antena --analyze ended with status ${result.status}`;

let session = null;
let sessionEntry = null; // whose runs the session holds; null: none yet
let generation = 0;

function preparedSession() {
    // (The tests shorten the limits, the benchmarks set the workers.)
    session ??= new AnalysisSession(globalThis.antenaAnalysisOptions ?? {});
    session.prepare();
    return session;
}

// The analysis's module and nec2c's start loading now, for an analysis asked for before the
// results are there (?analyze).
export function prepare() {
    preparedSession();
}

// The analysis of `entry` (as typed on the screen) shown below it; a new one ends one under way.
// `announce` is the page's live region; `focus`: the keyboard goes to the panel.
export async function analyse(entry, { announce = null, focus = false } = {}) {
    const ticket = ++generation;
    performance.mark('antena:analysis-asked'); // for the benchmarks
    const live = () => ticket === generation;
    const say = text => { if (announce && live()) announce.textContent = text; };
    const p = makePanel();
    if (session && sessionEntry !== null && sessionEntry !== entry) {
        session.close();
        session = null;
    }
    const own = preparedSession();
    sessionEntry = entry;
    for (const url of p.urls) URL.revokeObjectURL(url);
    p.urls = [];
    p.entry = entry;
    p.texts = {};
    p.svgs = new Map();
    p.title.textContent = words.title(entry);
    p.progress.textContent = words.loading;
    p.progress.classList.remove('failure');
    p.report.textContent = p.match.textContent = p.sheet.textContent = '';
    showPlot(p.patterns, null);
    p.swrFigure.hidden = true;
    p.saveDeck.disabled = p.saveSheet.disabled = true;
    p.section.hidden = false;
    p.section.dataset.state = 'running';
    p.section.dataset.run = String(ticket);
    if (focus) p.title.focus();
    p.section.scrollIntoView({ block: 'start' });

    const started = performance.now();
    let runs = 0;
    const progress = state => {
        runs = state.made;
        if (live()) p.progress.textContent = words.running(state);
    };
    const command = (args, files = []) => own.run([...args, '--', entry], { files, onProgress: progress });
    const fail = why => {
        if (!live()) return;
        p.progress.textContent = words.failed(why);
        p.progress.classList.add('failure');
        p.section.dataset.state = 'failed';
        say(words.failed(why));
        // Nothing of a failed analysis is kept (a run that timed out is tried again).
        if (session === own) {
            own.close();
            session = null;
        }
    };
    try {
        const has = await own.options(['--swr-plot', '--optimize']);
        if (!live()) return;
        // The report first, whose nec2c run takes longest; what needs no simulation (the deck
        // and the cut list) meanwhile. The SWR curve comes with the match, whose sweeps it
        // draws (asked with the report, its sweep would hold the report back).
        const reported = command(['--analyze', '--pattern', '/pattern.svg'], ['/pattern.svg']);
        reported.catch(() => {}); // said when it is waited for, below
        const [deck, metric, imperial, csvMetric, csvImperial] = await Promise.all([
            command(['--nec']),
            command(['--build-sheet']),
            command(['--build-sheet', '--units', 'imperial']),
            command(['--build-sheet', '--csv']),
            command(['--build-sheet', '--csv', '--units', 'imperial']),
        ]);
        if (!live()) return;
        if (deck.status === 0) p.texts.deck = deck.stdout;
        p.texts.sheet = { metric: metric.stdout, imperial: imperial.stdout };
        p.texts.csv = { metric: csvMetric.status === 0 ? csvMetric.stdout : null,
            imperial: csvImperial.status === 0 ? csvImperial.stdout : null };
        showSheet();
        p.saveDeck.disabled = !p.texts.deck;
        p.saveSheet.disabled = !p.texts.csv.metric;

        const analysed = await reported;
        if (!live()) return;
        p.report.textContent = analysed.stdout;
        if (analysed.status !== 0) {
            p.match.textContent = '';
            fail(failureOf(analysed));
            return;
        }
        showPlot(p.patterns, analysed.files['/pattern.svg'], words.patternsAlt(entry));
        p.section.dataset.state = 'reported';
        // The report's row and the plots on the screen (for the benchmarks).
        p.patterns.decode().then(() => { if (live()) performance.mark('antena:analysis-reported'); }).catch(() => {});
        const figures = headline(analysed.stdout);
        say(figures ? words.headline(entry, figures) : words.finished(entry));

        p.match.textContent = words.waiting;
        p.progress.textContent = words.matching;
        const matched = await command(['--analyze', '--match',
            ...(has['--swr-plot'] ? ['--swr-plot', '/swr.svg'] : [])],
        has['--swr-plot'] ? ['/swr.svg'] : []);
        if (!live()) return;
        if (matched.status !== 0) {
            p.match.textContent = '';
            fail(failureOf(matched));
            return;
        }
        if (has['--swr-plot'] && matched.files['/swr.svg']) {
            showPlot(p.swr, matched.files['/swr.svg'], words.swrAlt(entry));
            p.swrFigure.hidden = false;
        }
        const own0 = analysed.stdout;
        p.match.textContent = matched.stdout.startsWith(own0) ? matched.stdout.slice(own0.length) : matched.stdout;
        p.progress.textContent = words.done(runs, ((performance.now() - started) / 1000).toFixed(1));
        p.section.dataset.state = 'done';
        performance.mark('antena:analysis-done');
        say(words.matched);
        if (has['--optimize']) p.optimize.hidden = false;
    } catch (error) {
        fail(error?.message ?? String(error));
    }
}

// The design retuned (a build whose command line has --optimize), with its own progress.
async function optimise() {
    const p = panel, own = session, entry = p.entry;
    if (!own || !entry) return;
    const ticket = generation;
    p.optimize.disabled = true;
    p.optimized.hidden = false;
    p.optimized.textContent = words.waiting;
    try {
        const result = await own.run(['--optimize', '--', entry], {
            onProgress: state => { if (ticket === generation) p.progress.textContent = words.running(state); },
        });
        if (ticket !== generation) return;
        p.optimized.textContent = result.stdout;
        p.progress.textContent = result.status === 0 ? '' : words.failed(failureOf(result));
    } catch (error) {
        if (ticket === generation) p.progress.textContent = words.failed(error?.message ?? String(error));
    } finally {
        p.optimize.disabled = false;
    }
}

// For the tests: the texts and plots the panel shows.
export function shown() {
    if (!panel) return null;
    return {
        state: panel.section.dataset.state, run: Number(panel.section.dataset.run), title: panel.title.textContent, progress: panel.progress.textContent,
        report: panel.report.textContent, match: panel.match.textContent, sheet: panel.sheet.textContent,
        deck: panel.texts.deck ?? null, csv: panel.texts.csv ?? null, sheets: panel.texts.sheet ?? null,
        svgs: Object.fromEntries(panel.svgs ?? []),
    };
}
