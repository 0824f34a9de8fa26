// Once the page is up, its files are kept for starting with no network. The worker's script
// is always checked with the server, never taken from the HTTP cache: a new build is a new
// script (see sw.js).
import { params } from './address.js';

export function keepOfflineCopy() {
    if (!('serviceWorker' in navigator) || params.has('no-offline')) return;
    const register = () => navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' })
        .catch(error => console.warn('antena: no offline copy:', error));
    if (document.readyState === 'complete') register();
    else window.addEventListener('load', register, { once: true });
}
