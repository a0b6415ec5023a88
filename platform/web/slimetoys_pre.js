// The page's side of start-up, run before the program: the query parameters become the
// program's command line, the preferences folder is loaded from IndexedDB, and a ?script= is
// fetched into the program's file system, all before main() runs.
var slimetoysPage = (function () {
  var page = {
    events: null,  // set by the program: returns the trace text so far
    errors: [],
    done: false,
    fatal: null,
  };
  // Options of the headless runner that the page takes as query parameters (?toy=wrap). The
  // files the runner writes (trace, prefs, audio) are the page's own business.
  var pageOwned = { script: 1, trace: 1, prefs: 1, audio: 1, 'texts-out': 1, headless: 1 };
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
  // A player's page follows the browser's language, as the game follows the phone's: Chinese
  // for a Chinese browser, else English. A script keeps the runner's default, so that its run
  // is the same everywhere.
  page.chinese = /^zh\b/i.test(navigator.language || '');
  if (!script && !params.has('locale')) args.push('--locale', page.chinese ? 'CN' : 'EN');
  Module['arguments'] = args;
  var loading = document.getElementById('loading');
  if (loading && (params.get('locale') || (page.chinese ? 'CN' : 'EN')) === 'CN')
    loading.textContent = '加载中…';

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
    FS.mount(IDBFS, {}, '/prefs');
    addRunDependency('slimetoys-prefs');
    FS.syncfs(true, function (err) {
      if (err) console.warn('slimetoys: stored preferences could not be read: ' + err);
      removeRunDependency('slimetoys-prefs');
    });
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
    // True when every write so far has reached IndexedDB.
    stored: function () { return !slimetoysPrefs.busy && !slimetoysPrefs.again; },
    // How many copies to IndexedDB have finished.
    copies: function () { return slimetoysPrefs.done; },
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
