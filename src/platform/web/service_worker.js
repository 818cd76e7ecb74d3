// The site's service worker: keeps the game in a cache of its own version so that it starts and
// plays with no network once visited. The build fills in the version and the lists of files; a new
// build has a new cache name, installs beside the old one, takes over and deletes it.
'use strict';

var CACHE = 'vellorin-@SITE_VERSION@';
// The game itself: cached when the worker installs.
var CORE = [@SITE_CORE@];
// The music's recordings: cached as they are fetched, and all of them when the page asks
// ({keep: 'music'}: after a piece has played to its end, or when the game is installed).
var MUSIC = [@SITE_MUSIC@];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return cache.addAll(CORE.map(function (f) { return new Request(f, { cache: 'reload' }); }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) {
      return n.indexOf('vellorin-') === 0 && n !== CACHE;
    }).map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

function siteUrl(file) {
  return new URL(file, self.registration.scope).href;
}

// The music files not cached yet, fetched one after another.
function keepMusic() {
  return caches.open(CACHE).then(function (cache) {
    return MUSIC.reduce(function (done, file) {
      return done.then(function () {
        return cache.match(siteUrl(file)).then(function (hit) {
          if (hit) return;
          return fetch(siteUrl(file)).then(function (response) {
            if (response.ok) return cache.put(siteUrl(file), response);
          });
        });
      }).catch(function () {});
    }, Promise.resolve());
  }).then(function () { return cachedMusic(); });
}

function cachedMusic() {
  return caches.open(CACHE).then(function (cache) {
    return Promise.all(MUSIC.map(function (f) { return cache.match(siteUrl(f)); }));
  }).then(function (hits) { return hits.filter(Boolean).length; });
}

self.addEventListener('message', function (event) {
  var data = event.data || {};
  var reply = function (count) {
    if (event.source) event.source.postMessage({ music: count, of: MUSIC.length, to: data.keep ? 'keep' : 'ask' });
  };
  if (data.keep === 'music') event.waitUntil(keepMusic().then(reply));
  else if (data.ask === 'music') event.waitUntil(cachedMusic().then(reply));
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET') return;
  var url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  var scope = new URL(self.registration.scope);
  var path = url.pathname.substring(scope.pathname.length);
  var isPage = request.mode === 'navigate';
  if (isPage) path = 'index.html';
  var isMusic = MUSIC.indexOf(path) >= 0;
  if (!isPage && !isMusic && CORE.indexOf(path) < 0) return;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    var key = siteUrl(path);
    return cache.match(key).then(function (hit) {
      if (hit) return hit;
      return fetch(request).then(function (response) {
        // A recording is kept as it is fetched; a whole, plain answer only.
        if (response.ok && response.status === 200 && (isMusic || isPage || CORE.indexOf(path) >= 0)) {
          cache.put(key, response.clone());
        }
        return response;
      });
    });
  }));
});
