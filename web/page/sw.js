// The page's offline copy: every file of the site kept under the build's version, served
// from there first; a new version fetches its files anew and drops the old ones.
importScripts('site-version.js'); // self.siteVersion, self.siteFiles

const cacheName = `antena-${self.siteVersion}`;

self.addEventListener('install', event => {
    event.waitUntil(caches.open(cacheName).then(cache => cache.addAll(['./', ...self.siteFiles]))
        .then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => {
    event.waitUntil(caches.keys()
        .then(names => Promise.all(names.filter(n => n.startsWith('antena-') && n !== cacheName)
            .map(n => caches.delete(n))))
        .then(() => self.clients.claim()));
});

self.addEventListener('fetch', event => {
    const request = event.request;
    if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
    // The page's own address with ?f= or ?mute is the same page.
    const navigation = request.mode === 'navigate';
    event.respondWith(caches.open(cacheName)
        .then(cache => cache.match(navigation ? './' : request, { ignoreSearch: navigation }))
        .then(hit => hit || fetch(request)));
});
