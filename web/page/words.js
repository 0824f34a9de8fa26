// The page's own words in the language its head chose (English or Spanish); the program's
// screen keeps its Spanish.
const english = document.documentElement.lang === 'en';

export const words = english ? {
    ended: 'End of the program: press any key or tap the screen to start again.',
    failed: reason => `antena could not start: ${reason}`,
    screen: 'antena, 25 by 80 screen',
    screenRole: 'screen',
    keypad: 'on-screen keys',
    keys: { Backspace: 'Backspace', '-': 'minus', Escape: 'Escape', ',': 'comma', '.': 'point', Enter: 'Enter' },
    results: 'Results',
    share: entry => entry ? `antena: a 5-element Yagi for ${entry} MHz` : 'antena: a 5-element Yagi',
} : {
    ended: 'Fin del programa: pulse cualquier tecla o toque la pantalla para empezar de nuevo.',
    failed: reason => `antena no pudo arrancar: ${reason}`,
    screen: 'antena, pantalla de 25 por 80',
    screenRole: 'pantalla',
    keypad: 'teclado en pantalla',
    keys: { Backspace: 'Borrar', '-': 'menos', Escape: 'Escape', ',': 'coma', '.': 'punto', Enter: 'Intro' },
    results: 'Resultados',
    share: entry => entry ? `antena: Yagi de 5 elementos para ${entry} MHz` : 'antena: Yagi de 5 elementos',
};

// The names the page gives its screen and keys, for screen readers.
export function nameControls() {
    const screen = document.getElementById('screen');
    screen.setAttribute('aria-label', words.screen);
    screen.setAttribute('aria-roledescription', words.screenRole);
    document.getElementById('keypad').setAttribute('aria-label', words.keypad);
    for (const button of document.querySelectorAll('#keypad button[aria-label]'))
        button.setAttribute('aria-label', words.keys[button.dataset.key] ?? button.dataset.key);
}
