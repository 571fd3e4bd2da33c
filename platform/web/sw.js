// The page offline: every file of the site kept in the browser when the page is first
// visited, served from there ever after. A new build names a new set (its version, the
// files' hash), fetched whole beside the old one and taken at the next visit. The board's
// requests (/api/) always go to the network and are never kept.
'use strict';
const VERSION = '@SITE_VERSION@';
// The build's list, a string so that no formatter reads it as code.
const FILES = JSON.parse('[@SITE_FILES@]');
const CACHE = 'orbiline-' + VERSION;

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)));
});

self.addEventListener('activate', (e) => {
  e.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('orbiline-') && name !== CACHE) await caches.delete(name);
  })());
});

self.addEventListener('fetch', (e) => {
  const request = e.request;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  // The board's answers are always asked afresh, from no cache at all.
  if (url.pathname.includes('/api/')) {
    e.respondWith(fetch(request, {cache: 'no-store'}));
    return;
  }
  if (request.method !== 'GET') return;
  e.respondWith((async () => {
    // The page itself whatever its query (?watch=...).
    const kept = await caches.match(request, {cacheName: CACHE, ignoreSearch: request.mode === 'navigate'});
    return kept || fetch(request);
  })());
});
