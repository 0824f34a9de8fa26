// The page's offline copy: the site's files (siteFiles, above, written by the build) kept
// under the build's version and served from there first; a new version fetches them anew,
// past the HTTP cache, and drops the old copy. The worker answers only for the page itself
// (its address, with any ?f= or ?mute) and for those files: every other page and file of
// the site is the server's.
const scope = self.registration.scope;
const cachePrefix = `antena ${scope} `;
const cacheName = cachePrefix + siteVersion;
const page = new URL('./', scope).href;
const ownAddresses = new Set([page, new URL('index.html', scope).href]);
const ownFiles = new Set(siteFiles.map(name => new URL(name, scope).href));

self.addEventListener('install', event => {
    // Revalidated with the server, so that a cached file of the old build is never kept.
    const requests = ['./', ...siteFiles].map(name => new Request(name, { cache: 'no-cache' }));
    event.waitUntil(caches.open(cacheName).then(cache => cache.addAll(requests))
        .then(() => self.skipWaiting()));
});

// The copies of other versions go: this scope's, and those named as the first workers named
// them ('antena-' and the version).
const oldCopy = name => name !== cacheName &&
    (name.startsWith(cachePrefix) || /^antena-[0-9a-f]{16}$/.test(name));

self.addEventListener('activate', event => {
    event.waitUntil(caches.keys()
        .then(names => Promise.all(names.filter(oldCopy).map(name => caches.delete(name))))
        .then(() => self.clients.claim()));
});

self.addEventListener('fetch', event => {
    const request = event.request;
    if (request.method !== 'GET') return;
    const url = new URL(request.url);
    const bare = url.origin + url.pathname;
    let kept;
    if (request.mode === 'navigate') {
        if (!ownAddresses.has(bare)) return; // another page of the site
        kept = page;
    } else {
        if (url.search !== '' || !ownFiles.has(bare)) return;
        kept = request;
    }
    event.respondWith(caches.open(cacheName)
        .then(cache => cache.match(kept))
        .then(hit => hit || fetch(request)));
});
