// Keeps the game's files so the page starts offline once it has loaded. Network first while
// online (a new build shows at once), the kept copy when the network fails.
const CACHE = 'shunt-v1';
const FILES = ['./', 'index.html', 'shunt.js', 'shunt.wasm', 'shunt.data', 'manifest.webmanifest', 'icon.svg'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k !== CACHE).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  // The leaderboard's answers are never kept: offline, the page finds no server and plays locally.
  if (url.pathname.includes('/v1/') || url.pathname.endsWith('/healthz')) return;
  event.respondWith(
    fetch(request)
      .then((response) => {
        if (response.ok) {
          const copy = response.clone();
          caches.open(CACHE).then((cache) => cache.put(request, copy));
        }
        return response;
      })
      .catch(() => caches.match(request, {ignoreSearch: true})));
});
