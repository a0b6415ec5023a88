// The browser's side of the picture downloads' transport (engine/net/downloads_web.cpp): the
// browser's fetch, one entry a transfer, looked at by the program between frames. The body is
// gathered here under the program's limits and copied into its memory once, whole. Errors read
// as natively where the browser tells the same thing (a status, a body too large, a time-out);
// a network error and a refusal by the server's CORS rules look alike to a page, and say so.
// Linked into every program that links the engine (platform/web/web.cmake).
mergeInto(LibraryManager.library, {
  $slimetoysFetch: { next: 1, live: {} },
  st_fetch_start__deps: ['$slimetoysFetch'],
  st_fetch_start: function (urlPtr, maxBytes, timeoutMs, lowSpeed, lowSeconds) {
    var F = slimetoysFetch, id = F.next++, url = UTF8ToString(urlPtr);
    var t = { done: false, status: 0, error: '', chunks: [], size: 0, ctl: null, timers: [] };
    F.live[id] = t;
    var tooLarge = 'body larger than ' + maxBytes + ' bytes refused';
    function end(error) {
      if (t.done) return;
      t.done = true;
      t.error = error;
      t.timers.forEach(function (k) { clearTimeout(k); clearInterval(k); });
      if (error) {
        t.chunks = [];
        t.size = 0;
        if (t.ctl) t.ctl.abort();
      }
    }
    t.end = end;
    t.ctl = typeof AbortController === 'function' ? new AbortController() : null;
    t.timers.push(setTimeout(function () { end('Timeout was reached'); }, timeoutMs));
    // Given up when fewer than lowSpeed bytes a second came over the last lowSeconds seconds
    // (waiting for the answer included), as natively.
    var marks = [];
    if (lowSpeed > 0 && lowSeconds > 0)
      t.timers.push(setInterval(function () {
        marks.push(t.size);
        var k = marks.length - 1 - lowSeconds;
        if (k >= 0 && t.size - marks[k] < lowSpeed * lowSeconds) end('Timeout was reached');
      }, 1000));
    var opts = { redirect: 'follow', credentials: 'omit' };
    if (t.ctl) opts.signal = t.ctl.signal;
    fetch(url, opts).then(function (r) {
      if (t.done) return;
      t.status = r.status;
      if (r.status < 200 || r.status >= 300) return end('HTTP status ' + r.status);
      // A declared length over the cap is refused before the body comes.
      if (Number(r.headers.get('Content-Length')) > maxBytes) return end(tooLarge);
      if (!r.body) return end('');  // no body (204): not a picture, as natively
      var reader = r.body.getReader();
      var pump = function () {
        return reader.read().then(function (step) {
          if (t.done) return;
          if (step.done) return end('');
          if (t.size + step.value.length > maxBytes) return end(tooLarge);
          t.chunks.push(step.value);
          t.size += step.value.length;
          return pump();
        });
      };
      return pump();
    }).catch(function (e) {
      end('the browser could not fetch it (a network error, or the server\'s CORS rules do ' +
        'not let this page read it): ' + (e && e.message ? e.message : String(e)));
    });
    return id;
  },
  st_fetch_poll__deps: ['$slimetoysFetch'],
  st_fetch_poll: function (id, statusPtr, errorPtr, errorSize) {
    var t = slimetoysFetch.live[id];
    if (t && !t.done) return -1;
    HEAP32[statusPtr >> 2] = t ? t.status : 0;
    stringToUTF8(t ? t.error : 'the transfer was lost', errorPtr, errorSize);
    return t ? t.size : 0;
  },
  st_fetch_take__deps: ['$slimetoysFetch'],
  st_fetch_take: function (id, to) {
    var t = slimetoysFetch.live[id];
    delete slimetoysFetch.live[id];
    if (!t) return;
    var at = to;
    t.chunks.forEach(function (c) {
      HEAPU8.set(c, at);
      at += c.length;
    });
  },
  st_fetch_drop__deps: ['$slimetoysFetch'],
  st_fetch_drop: function (id) {
    var t = slimetoysFetch.live[id];
    delete slimetoysFetch.live[id];
    if (t) t.end('dropped');
  },
});
