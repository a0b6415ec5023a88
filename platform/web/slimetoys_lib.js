// The browser's side of the web back end: sound through Web Audio, the simulated host's
// overlays drawn in the page, vibration, the durable preferences (slimetoys_pre.js's store) and
// the canvas.
mergeInto(LibraryManager.library, {
  $slimetoysAudio: {
    ctx: null,
    node: null,
    ring: null,   // interleaved stereo floats
    read: 0,
    write: 0,     // positions in sample frames, ever growing
    started: false,
  },

  // Web Audio may only start from a user's gesture: the first touch, click or key starts it.
  st_audio_init__deps: ['$slimetoysAudio'],
  st_audio_init: function (rate, ringFrames) {
    var A = slimetoysAudio;
    A.ring = new Float32Array(ringFrames * 2);
    var AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return 0;
    function start() {
      if (A.started) return;
      try {
        A.ctx = new AC({ sampleRate: rate });
      } catch (e) {
        A.ctx = new AC();  // a browser that cannot run at 48 kHz resamples the node's output
      }
      var frames = 1024;
      A.node = A.ctx.createScriptProcessor(frames, 0, 2);
      A.node.onaudioprocess = function (ev) {
        var l = ev.outputBuffer.getChannelData(0), r = ev.outputBuffer.getChannelData(1);
        var n = l.length, size = A.ring.length / 2;
        for (var i = 0; i < n; i++) {
          if (A.read < A.write) {
            var k = (A.read % size) * 2;
            l[i] = A.ring[k];
            r[i] = A.ring[k + 1];
            A.read++;
          } else {
            l[i] = 0;
            r[i] = 0;
          }
        }
      };
      A.node.connect(A.ctx.destination);
      A.ctx.resume();
      A.started = true;
      A.read = A.write;  // what was mixed before the gesture is not played late
      ['touchstart', 'mousedown', 'keydown', 'pointerdown'].forEach(function (t) {
        window.removeEventListener(t, start, true);
      });
    }
    ['touchstart', 'mousedown', 'keydown', 'pointerdown'].forEach(function (t) {
      window.addEventListener(t, start, true);
    });
    // A hidden tab draws no frames and mixes nothing: the sound pauses with it, and picks up
    // where the game is when the tab shows again.
    document.addEventListener('visibilitychange', function () {
      if (!A.started) return;
      if (document.hidden) {
        A.ctx.suspend();
      } else {
        A.read = A.write;
        A.ctx.resume();
      }
    });
    return 1;
  },

  // One frame of the mixer's output: `frames` stereo 16-bit frames at `ptr`. Keeps at most
  // `maxFrames` queued so that a stall never delays the sound of a touch for long.
  st_audio_push__deps: ['$slimetoysAudio'],
  st_audio_push: function (ptr, frames, maxFrames) {
    var A = slimetoysAudio;
    if (!A.started || A.ctx.state !== 'running') return 0;
    var size = A.ring.length / 2;
    if (A.write - A.read + frames > Math.min(maxFrames, size)) return 0;  // drop: too far behind
    var src = HEAP16.subarray(ptr >> 1, (ptr >> 1) + frames * 2);
    for (var i = 0; i < frames; i++) {
      var k = ((A.write + i) % size) * 2;
      A.ring[k] = src[2 * i] / 32768;
      A.ring[k + 1] = src[2 * i + 1] / 32768;
    }
    A.write += frames;
    return 1;
  },
  st_audio_state__deps: ['$slimetoysAudio'],
  st_audio_state: function () {
    var A = slimetoysAudio;
    return !A.started ? 0 : (A.ctx.state === 'running' ? 2 : 1);
  },

  // The host's overlays: plain elements over the canvas, built by the page (index.html), shown
  // and captioned by the program. A button's press calls back into the program.
  st_host_show: function (name, on) {
    var el = document.getElementById('host-' + UTF8ToString(name));
    if (el) el.classList.toggle('shown', !!on);
  },
  st_host_text: function (name, text) {
    var el = document.getElementById('host-' + UTF8ToString(name) + '-text');
    if (el) el.textContent = UTF8ToString(text);
  },
  // The host's fixed words, in the phone's language: the text of the elements marked
  // data-host-word="key", the spoken label of those marked data-host-label="key".
  st_host_word: function (key, text) {
    var k = UTF8ToString(key), t = UTF8ToString(text);
    document.querySelectorAll('[data-host-word="' + k + '"]').forEach(function (el) {
      el.textContent = t;
    });
    document.querySelectorAll('[data-host-label="' + k + '"]').forEach(function (el) {
      el.setAttribute('aria-label', t);
    });
  },
  st_host_bind: function () {
    document.querySelectorAll('[data-host-action]').forEach(function (b) {
      var action = b.getAttribute('data-host-action');
      var press = function (ev) {
        ev.preventDefault();
        ev.stopPropagation();
        Module.ccall('slimetoys_host_action', null, ['string'], [action]);
      };
      b.addEventListener('click', press);
      b.addEventListener('touchend', press);
      ['touchstart', 'mousedown'].forEach(function (t) {
        b.addEventListener(t, function (ev) { ev.stopPropagation(); });
      });
    });
    // A tap on the dimmed screen around a card does what its close key does.
    document.querySelectorAll('[data-host-backdrop]').forEach(function (d) {
      var action = d.getAttribute('data-host-backdrop');
      var press = function (ev) {
        if (ev.target !== d) return;
        ev.preventDefault();
        Module.ccall('slimetoys_host_action', null, ['string'], [action]);
      };
      d.addEventListener('click', press);
      d.addEventListener('touchend', press);
    });
  },
  // The strip the game leaves the banner at the screen's foot, in CSS pixels.
  st_host_layout: function (bannerCss) {
    var stage = document.getElementById('stage');
    if (stage) stage.style.setProperty('--banner-h', bannerCss + 'px');
  },
  // The screen's safe-area insets (a notch, rounded corners, the home bar), in CSS pixels:
  // left, top, right, bottom at `out`.
  st_safe_insets: function (out) {
    var probe = document.getElementById('safe-probe');
    var v = [0, 0, 0, 0];
    if (probe) {
      var cs = getComputedStyle(probe);
      v = [cs.paddingLeft, cs.paddingTop, cs.paddingRight, cs.paddingBottom].map(function (t) {
        var n = parseFloat(t);
        return isFinite(n) && n > 0 ? n : 0;
      });
    }
    for (var i = 0; i < 4; i++) HEAPF32[(out >> 2) + i] = v[i];
  },

  st_has_vibrator: function () {
    return typeof navigator.vibrate === 'function' ? 1 : 0;
  },
  // The buzzes: one of `ms`, or an Android pattern (wait, on, off, on, ...) that repeats from
  // index `repeatFrom` (-1: plays once) until cancelled. The browser's own patterns start with
  // a buzz, so a leading zero-length buzz carries the first wait; a repeat is scheduled again
  // when the pattern's time is up.
  $slimetoysBuzz: { timer: 0, count: 0 },
  st_vibrate__deps: ['$slimetoysBuzz'],
  st_vibrate: function (ms) {
    var B = slimetoysBuzz;
    clearTimeout(B.timer);
    if (typeof navigator.vibrate !== 'function') return 0;
    B.count++;
    return navigator.vibrate(ms) ? 1 : 0;
  },
  st_vibrate_pattern__deps: ['$slimetoysBuzz'],
  st_vibrate_pattern: function (ptr, count, repeatFrom) {
    var B = slimetoysBuzz;
    clearTimeout(B.timer);
    if (typeof navigator.vibrate !== 'function') return 0;
    var times = Array.prototype.slice.call(HEAP32.subarray(ptr >> 2, (ptr >> 2) + count));
    var play = function (from) {
      var part = times.slice(from), total = 0;
      part.forEach(function (t) { total += t; });
      B.count++;
      navigator.vibrate([0].concat(part));
      if (repeatFrom >= 0 && total > 0)
        B.timer = setTimeout(function () { play(repeatFrom); }, total);
    };
    play(0);
    return 1;
  },
  st_vibrate_cancel__deps: ['$slimetoysBuzz'],
  st_vibrate_cancel: function () {
    clearTimeout(slimetoysBuzz.timer);
    slimetoysBuzz.timer = 0;
    if (typeof navigator.vibrate === 'function') navigator.vibrate(0);
  },

  // A write of the preferences file, handed to the page's store (slimetoys_pre.js): kept in
  // its journal before this returns, copied to IndexedDB after.
  st_prefs_sync: function () {
    var text;
    try {
      text = FS.readFile('/prefs/prefs.txt', { encoding: 'utf8' });
    } catch (e) {
      return;
    }
    slimetoysStore.save(text);
  },
  // The canvas's drawing buffer, and its size on the page: the whole window at the device's
  // pixel ratio, or a fixed buffer (a script's, or ?size=) shown as large as fits.
  st_canvas_fit: function (fixedW, fixedH, pixelRatio, out) {
    var c = Module['canvas'];
    var dpr = window.devicePixelRatio || 1;
    if (pixelRatio > 0) dpr = Math.min(dpr, pixelRatio);
    var vw = window.innerWidth, vh = window.innerHeight;
    var w, h, cssW, cssH;
    if (fixedW > 0) {
      w = fixedW;
      h = fixedH;
      var s = Math.min(vw / w, vh / h);
      cssW = w * s;
      cssH = h * s;
    } else {
      cssW = vw;
      cssH = vh;
      w = Math.max(1, Math.round(vw * dpr));
      h = Math.max(1, Math.round(vh * dpr));
    }
    if (c.width !== w) c.width = w;
    if (c.height !== h) c.height = h;
    c.style.width = cssW + 'px';
    c.style.height = cssH + 'px';
    c.style.left = (vw - cssW) / 2 + 'px';
    c.style.top = (vh - cssH) / 2 + 'px';
    var stage = document.getElementById('stage');
    if (stage) {
      stage.style.width = cssW + 'px';
      stage.style.height = cssH + 'px';
      stage.style.left = c.style.left;
      stage.style.top = c.style.top;
    }
    HEAP32[out >> 2] = w;
    HEAP32[(out >> 2) + 1] = h;
    HEAPF32[(out >> 2) + 2] = cssW > 0 ? w / cssW : 1;
    HEAPF32[(out >> 2) + 3] = (vw - cssW) / 2;
    HEAPF32[(out >> 2) + 4] = (vh - cssH) / 2;
  },

  // Whether the page's drawing resolution follows its frames' pace (not with ?adapt=0).
  st_page_adaptive: function () { return slimetoysPage.adaptive ? 1 : 0; },
  st_device_pixel_ratio: function () { return window.devicePixelRatio || 1; },
  // How the page draws now: drawing pixels per CSS pixel and multisampling.
  st_page_drawing: function (ratio, samples) {
    var d = slimetoysPage.drawing;
    if (d && d.pixelRatio === ratio && d.samples === samples) return;
    slimetoysPage.drawing = { pixelRatio: ratio, samples: samples };
    (slimetoysPage.drawings = slimetoysPage.drawings || []).push(slimetoysPage.drawing);
  },

  // The program gives the page its trace; at a script's end the trace goes into the page.
  st_page_ready: function () {
    slimetoysPage.events = function () {
      return Module.ccall('slimetoys_trace_text', 'string', [], []);
    };
  },
  st_script_done: function () {
    var pre = document.getElementById('slimetoys-trace');
    if (!pre) {
      pre = document.createElement('pre');
      pre.id = 'slimetoys-trace';
      pre.style.display = 'none';
      document.body.appendChild(pre);
    }
    pre.textContent = slimetoysPage.events();
    slimetoysPage.done = true;
  },
  // A watched object changed (slimetoys.watch): its watcher hears {found, active, rect}.
  st_watch_changed: function (id, found, active, x, y, w, h) {
    var fn = slimetoysPage.watchers && slimetoysPage.watchers[id];
    if (!fn) return;
    try {
      fn({ found: !!found, active: !!active, rect: { x: x, y: y, width: w, height: h } });
    } catch (e) {
      console.error(e);
    }
  },
  st_first_frame: function () {
    slimetoysPage.firstFrameMs = performance.now();
    if (slimetoysPage.firstFrame) slimetoysPage.firstFrame();
    var l = document.getElementById('loading');
    if (l) l.style.display = 'none';
  },
});
