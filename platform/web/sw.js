// The page's service worker: keeps the page's files so that a second visit plays offline.
// Each build has its own cache (its version is the hash of its files): a new build's worker
// takes over at once and clears the old caches. Written into the build by finish_page.py.
'use strict';
const VERSION = '@VERSION@';
const CACHE = 'slimetoys-' + VERSION;
// Kept at install: the files every visit needs. Others of the page (the Chinese letters) are
// kept when a page first fetches them.
const CORE = @CORE@;
const PAGE = new Set(@PAGE@);

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(CORE)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('slimetoys-') && k !== CACHE)
      .map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const req = event.request;
  if (req.method !== 'GET') return;
  const url = new URL(req.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const name = url.pathname.slice(scope.pathname.length) || 'index.html';
  // Anything else (a script's files, a picture download) goes to the network as it is.
  if (!PAGE.has(name)) return;
  const key = new URL(name, scope).href;
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(key).then((hit) => {
    if (hit) return hit;
    return fetch(key).then((res) => {
      if (res.ok) cache.put(key, res.clone());
      return res;
    });
  })));
});
