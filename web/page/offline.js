// Once the page is up, its files are kept for starting with no network.
import { params } from './address.js';

export function keepOfflineCopy() {
    if (!('serviceWorker' in navigator) || params.has('no-offline')) return;
    const register = () =>
        navigator.serviceWorker.register('sw.js').catch(error => console.warn('antena: no offline copy:', error));
    window.addEventListener('load', register);
    if (document.readyState === 'complete') register();
}
