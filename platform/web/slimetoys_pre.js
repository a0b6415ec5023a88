// The page's side of start-up, run before the program: the query parameters become the
// program's command line, the stored preferences, the Chinese letters (for a Chinese page) and
// a ?script= are put in the program's file system, all before main() runs.

// The preferences' store, which never holds up the page and never loses a write. Each write
// is kept at once, synchronously, in localStorage (a journal of the whole file, with a
// sequence number), then copied to IndexedDB; a start with a journal takes it at once (it is
// never older than IndexedDB's copy), one without waits a little for IndexedDB's. A
// write is one setItem or one IndexedDB transaction, so one cut off leaves the last good
// state. Where IndexedDB does not answer in time the page starts without it; where neither
// store works, the preferences live in memory and the console says so once.
var slimetoysStore = (function () {
  var JOURNAL = 'slimetoys.prefs';
  var DB = 'slimetoys', STORE = 'prefs', KEY = 'prefs.txt';
  var kLoadMs = 800;  // the longest the start waits for IndexedDB (only without a journal)
  var S = { db: null, idb: 'opening', seq: 0, latest: null, copying: false, again: false,
    copies: 0, journaled: 0, warned: false };
  function warn(why) {
    if (S.warned) return;
    S.warned = true;
    console.warn('slimetoys: ' + why);
  }
  function journal() {
    try {
      var j = JSON.parse(window.localStorage.getItem(JOURNAL));
      if (j && typeof j.text === 'string' && typeof j.seq === 'number') return j;
    } catch (e) { /* no journal, or not this page's */ }
    return null;
  }
  function idbFailed(why) {
    S.idb = 'failed';
    S.db = null;
    if (!localStorageWorks())
      warn('preferences will not be kept: the browser\'s storage ' + why);
    else
      warn('IndexedDB ' + why + ': preferences are kept in localStorage only');
  }
  function localStorageWorks() {
    try {
      window.localStorage.setItem(JOURNAL + '.probe', '1');
      window.localStorage.removeItem(JOURNAL + '.probe');
      return true;
    } catch (e) {
      return false;
    }
  }
  function openDb(idb) {
    return new Promise(function (resolve) {
      var req;
      try {
        req = idb.open(DB, 1);
      } catch (e) {
        resolve(null);
        return;
      }
      req.onupgradeneeded = function () { req.result.createObjectStore(STORE); };
      req.onsuccess = function () { resolve(req.result); };
      req.onerror = function () { resolve(null); };
      req.onblocked = function () { resolve(null); };
    });
  }
  function readDb(db) {
    return new Promise(function (resolve) {
      try {
        var get = db.transaction(STORE, 'readonly').objectStore(STORE).get(KEY);
        get.onsuccess = function () {
          var r = get.result;
          resolve(r && typeof r.text === 'string' && typeof r.seq === 'number' ? r : null);
        };
        get.onerror = function () { resolve(null); };
      } catch (e) {
        resolve(null);
      }
    });
  }
  // The stored file's text (null for none), within kLoadMs.
  S.load = function () {
    var idb = null;
    try {
      idb = window.indexedDB;  // a sandboxed or private page may refuse even to name it
    } catch (e) { /* none */ }
    var fromDb = (idb ? openDb(idb) : Promise.resolve(null)).then(function (db) {
      if (!db) return { failed: 'cannot be opened' };
      if (S.idb === 'failed') {  // too late: the page started without it
        db.close();
        return null;
      }
      S.db = db;
      return readDb(db).then(function (r) { return { record: r }; });
    });
    var late = new Promise(function (resolve) {
      setTimeout(function () { resolve({ failed: 'does not answer' }); }, kLoadMs);
    });
    // The journal is never older than IndexedDB's copy (each write goes there first): with one,
    // the page starts at once and IndexedDB is only written to.
    var kept = journal();
    if (kept) {
      S.seq = kept.seq;
      S.latest = kept;
      Promise.race([fromDb, late]).then(function (got) {
        if (got && got.failed) {
          idbFailed(got.failed);
          return;
        }
        S.idb = 'open';
        var b = got && got.record;
        if (b && b.seq > S.seq) S.seq = b.seq;  // a journal cut short by a full store
        if (!b || b.seq < kept.seq) copy();
      });
      return Promise.resolve(kept.text);
    }
    return Promise.race([fromDb, late]).then(function (got) {
      if (got && got.failed) idbFailed(got.failed);
      else S.idb = 'open';
      var a = journal(), b = got && got.record;
      var best = a && (!b || a.seq >= b.seq) ? a : b;
      S.seq = best ? best.seq : 0;
      S.latest = best;
      // A journal newer than IndexedDB's copy (a tab closed before its copy): copied now.
      if (best && best !== b) copy();
      return best ? best.text : null;
    });
  };
  function copy() {
    if (!S.db || !S.latest) return;
    if (S.copying) {
      S.again = true;
      return;
    }
    S.copying = true;
    var rec = S.latest, done = function (ok) {
      S.copying = false;
      if (ok) S.copies++;
      if (S.again) {
        S.again = false;
        copy();
      }
    };
    try {
      var tx = S.db.transaction(STORE, 'readwrite');
      tx.objectStore(STORE).put({ seq: rec.seq, text: rec.text }, KEY);
      tx.oncomplete = function () { done(true); };
      tx.onerror = tx.onabort = function () {
        console.warn('slimetoys: preferences not copied to IndexedDB: ' + tx.error);
        done(false);
      };
    } catch (e) {
      idbFailed('fails (' + e.message + ')');
      done(false);
    }
  }
  // A write of the whole file: journaled before this returns, copied to IndexedDB after.
  S.save = function (text) {
    S.latest = { seq: ++S.seq, text: text };
    try {
      window.localStorage.setItem(JOURNAL, JSON.stringify(S.latest));
      S.journaled++;
    } catch (e) {
      // A journal left behind would be older than IndexedDB's copy: the next start would
      // take it. Without one, the start waits for IndexedDB.
      try {
        window.localStorage.removeItem(JOURNAL);
      } catch (e2) { /* no localStorage at all */ }
      if (!S.db) warn('preferences will not be kept: the browser\'s storage refuses them');
    }
    copy();
  };
  // Everything written so far is in IndexedDB (or there is none to copy to).
  S.stored = function () { return !S.copying && !S.again; };
  // Leaving the page: the last write's copy starts now, if it has not.
  var flush = function () { if (!S.copying) copy(); };
  window.addEventListener('pagehide', flush);
  document.addEventListener('visibilitychange', function () { if (document.hidden) flush(); });
  return S;
})();

var slimetoysPage = (function () {
  var page = {
    events: null,  // set by the program: returns the trace text so far
    errors: [],
    done: false,
    fatal: null,
  };
  // Options of the headless runner that the page takes as query parameters (?toy=wrap). The
  // files the runner writes (trace, prefs, audio) are the page's own business.
  // adapt=0: the page always draws at the full pixel ratio.
  var pageOwned = { script: 1, trace: 1, prefs: 1, audio: 1, 'texts-out': 1, headless: 1, adapt: 1 };
  var args = [];
  var params = new URLSearchParams(window.location.search);
  params.forEach(function (value, key) {
    if (pageOwned[key]) return;
    args.push('--' + key);
    if (value !== '') args.push(value);
  });
  var script = params.get('script');
  if (script) args.unshift('--headless', '--script', '/slimetoys/script.txt');
  page.scripted = !!script;
  page.adaptive = params.get('adapt') !== '0';
  // A player's page follows the browser's language, as the game follows the phone's: Chinese
  // for a Chinese browser, else English. A script keeps the runner's default, so that its run
  // is the same everywhere.
  page.chinese = /^zh\b/i.test(navigator.language || '');
  if (!script && !params.has('locale')) args.push('--locale', page.chinese ? 'CN' : 'EN');
  Module['arguments'] = args;
  // The region's language: the page's title, manifest and the letters it fetches follow it.
  var locale = (params.get('locale') || '').toUpperCase();
  page.region = locale === 'CN' || ((locale === '' || locale === 'APP') && !script && page.chinese)
    ? 'CN' : 'EN';
  var title = document.querySelector('title');
  if (title && title.dataset[page.region.toLowerCase()])
    document.title = title.dataset[page.region.toLowerCase()];
  var manifest = document.getElementById('manifest');
  if (manifest && page.region === 'CN') manifest.href = 'manifest_cn.webmanifest';
  document.documentElement.lang = page.region === 'CN' ? 'zh-CN' : 'en';
  var loading = document.getElementById('loading');
  if (loading && page.region === 'CN') loading.textContent = '加载中…';

  // The Chinese letters: only a page whose region shows Chinese fetches them, at once, beside
  // the program's own files. Without them (a failed fetch) the texts show in the Latin letters.
  var kCjkFont = '/fonts/wqy-microhei.ttf';
  var cjkFont = null;
  if (page.region === 'CN') {
    cjkFont = Promise.race([
      fetch('slimetoys_cjk.ttf').then(function (r) {
        if (!r.ok) throw new Error('HTTP ' + r.status);
        return r.arrayBuffer();
      }),
      new Promise(function (resolve, reject) {
        setTimeout(function () { reject(new Error('no answer in 15 s')); }, 15000);
      }),
    ]);
  }
  // The stored preferences are read at once too (slimetoys_lib.js's $slimetoysPrefs keeps them).
  var storedPrefs = slimetoysStore.load();

  // The first tap asks for full screen where the browser allows it (not in an installed app,
  // which has its own window, nor in a browser driven by a test).
  page.wantsFullscreen = !script && !navigator.webdriver;
  var askFullscreen = function () {
    ['touchend', 'click'].forEach(function (t) { window.removeEventListener(t, askFullscreen, true); });
    var root = document.documentElement;
    var standalone = window.matchMedia && window.matchMedia('(display-mode: standalone)').matches;
    if (!page.wantsFullscreen || standalone || document.fullscreenElement || !root.requestFullscreen)
      return;
    page.fullscreenAsked = true;
    try {
      var asked = root.requestFullscreen({ navigationUI: 'hide' });
      if (asked && asked.catch) asked.catch(function () {});
    } catch (e) { /* not allowed here: the game plays in the tab */ }
  };
  ['touchend', 'click'].forEach(function (t) { window.addEventListener(t, askFullscreen, true); });

  // Once the game shows, the service worker is registered (a player's page on a secure origin,
  // such as this machine's loopback address): the next visit plays without the network.
  page.firstFrame = function () {
    if (script || !('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('sw.js').then(function (reg) {
      page.serviceWorker = reg;
    }, function (e) {
      console.warn('slimetoys: no offline play: ' + e.message);
    });
  };

  function fail(text) {
    page.fatal = text;
    var el = document.getElementById('slimetoys-error');
    if (el) {
      el.textContent = text;
      el.style.display = 'block';
    }
    console.error(text);
  }
  page.fail = fail;

  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    // Messages about the script name it as the page was given it.
    if (script) ENV['SLIMETOYS_SCRIPT_URL'] = script;
    FS.mkdir('/slimetoys');
    FS.mkdir('/prefs');
    // The program starts once the stored preferences are in (or the store is given up: the
    // load ends within its time-out whatever the browser's storage does).
    addRunDependency('slimetoys-prefs');
    storedPrefs.then(function (text) {
      if (text !== null) FS.writeFile('/prefs/prefs.txt', text);
      removeRunDependency('slimetoys-prefs');
    });
    if (cjkFont) {
      addRunDependency('slimetoys-cjk');
      cjkFont.then(function (bytes) {
        FS.mkdirTree('/fonts');
        FS.writeFile(kCjkFont, new Uint8Array(bytes));
        ENV['SLIMETOYS_FONT'] = kCjkFont;
      }, function (e) {
        console.warn('slimetoys: the Chinese letters could not be loaded (' + e.message + ')');
      }).then(function () { removeRunDependency('slimetoys-cjk'); });
    }
    if (script) {
      addRunDependency('slimetoys-script');
      fetch(script, { cache: 'no-store' })
        .then(function (r) {
          if (!r.ok) throw new Error('HTTP ' + r.status);
          return r.text();
        })
        .then(function (text) {
          FS.writeFile('/slimetoys/script.txt', text);
          removeRunDependency('slimetoys-script');
        })
        .catch(function (e) {
          fail('slimetoys: error: cannot read script ' + script + ' (' + e.message + ')');
        });
    }
  });
  Module['print'] = function (t) { console.log(t); };
  Module['printErr'] = function (t) {
    console.warn(t);
    if (/^slimetoys: error/.test(t)) fail(t);
  };
  Module['onAbort'] = function (what) { fail('slimetoys: stopped: ' + what); };
  Module['canvas'] = document.getElementById('canvas');
  return page;
})();

window.slimetoys = {
  // Every trace event so far, as objects, as the headless runner's trace would hold them.
  trace: function () {
    var text = slimetoysPage.events ? slimetoysPage.events() : '';
    return text.split('\n').filter(function (l) { return l.length; }).map(JSON.parse);
  },
  // The trace as JSON Lines.
  traceText: function () { return slimetoysPage.events ? slimetoysPage.events() : ''; },
  // The scene tree as the runner's dump writes it (names, activity, components, rectangles).
  dump: function () { return Module.ccall('slimetoys_dump_text', 'string', [], []); },
  // The screen rectangle {x, y, width, height} of the interface object at PATH (names joined
  // by '/', as a script's click names it), in canvas pixels from the bottom left; null if none.
  rect: function (p) {
    var t = Module.ccall('slimetoys_rect', 'string', ['string'], [p]);
    if (!t) return null;
    var v = t.split(',').map(Number);
    return { x: v[0], y: v[1], width: v[2], height: v[3] };
  },
  // Whether the object at PATH is active in the scene (itself and its parents); null if none.
  active: function (p) {
    var v = Module.ccall('slimetoys_active', 'number', ['string'], [p]);
    return v < 0 ? null : v === 1;
  },
  // The value of the slider at PATH, 0 to 1; null where there is no slider.
  sliderValue: function (p) {
    var v = Module.ccall('slimetoys_slider_value', 'number', ['string'], [p]);
    return v < 0 ? null : v;
  },
  // Follows the object at PATH: `fn` hears {found, active, rect} after the next frame, then
  // after each frame that changes it (its activity, or its rectangle, in canvas pixels from the
  // bottom left, by a quarter pixel or more). Answers a function that stops following, or null
  // when the game cannot take another watch.
  watch: function (p, fn) {
    var id = Module.ccall('slimetoys_watch', 'number', ['string'], [p]);
    if (id < 0) return null;
    (slimetoysPage.watchers = slimetoysPage.watchers || {})[id] = fn;
    return function () {
      delete slimetoysPage.watchers[id];
      Module.ccall('slimetoys_unwatch', null, ['number'], [id]);
    };
  },
  // The game's screen: its size in drawing pixels and its safe-area insets {left, top, right,
  // bottom} in the same pixels; null before the game runs.
  screen: function () {
    var t = Module.ccall('slimetoys_screen', 'string', [], []);
    if (!t) return null;
    var v = t.split(',').map(Number);
    return { width: v[0], height: v[1], insets: { left: v[2], top: v[3], right: v[4], bottom: v[5] } };
  },
  // The sound's state: started (after the first touch, click or key), the audio context's
  // state, the mixer's frames queued so far, and the loudest of the last queued second.
  audio: function () {
    var A = slimetoysAudio;
    var size = A.ring ? A.ring.length / 2 : 0, peak = 0;
    for (var f = Math.max(A.write - 48000, A.write - size, 0); f < A.write; f++) {
      var k = (f % size) * 2;
      peak = Math.max(peak, Math.abs(A.ring[k]), Math.abs(A.ring[k + 1]));
    }
    return { started: A.started, state: A.ctx ? A.ctx.state : 'none', queued: A.write,
      played: A.read, peak: peak };
  },
  // The stored preferences, as the game reads and writes them.
  prefs: {
    get: function (key, fallback) {
      return Module.ccall('slimetoys_pref_get', 'number', ['string', 'number'], [key, fallback || 0]);
    },
    set: function (key, value) {
      Module.ccall('slimetoys_pref_set', null, ['string', 'number'], [key, value]);
    },
    // True when every write so far has reached IndexedDB (or there is none to reach).
    stored: function () { return slimetoysStore.stored(); },
    // How many copies to IndexedDB have finished, and how many writes the journal took.
    copies: function () { return slimetoysStore.copies; },
    journaled: function () { return slimetoysStore.journaled; },
  },
  // A file the program wrote (a script's screenshot or dump), as bytes; null when missing.
  file: function (path) {
    try { return FS.readFile(path.charAt(0) === '/' ? path : '/slimetoys/' + path); }
    catch (e) { return null; }
  },
  // A picture download through the game's own downloads (traced as the game's are): a handle
  // for downloadState, which answers {done: false} while it runs, then once its end: {done,
  // ok, status, bytes, error, width, height}.
  download: function (url) {
    return Module.ccall('slimetoys_download', 'number', ['string'], [url]);
  },
  downloadState: function (handle) {
    return JSON.parse(Module.ccall('slimetoys_download_state', 'string', ['number'], [handle]));
  },
  page: slimetoysPage,
};
