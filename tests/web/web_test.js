#!/usr/bin/env node
// The browser build played as a visitor plays it: the page served on the loopback address,
// opened in headless Chromium, and driven over the DevTools protocol (real touch events, mouse
// clicks, reloads). One case a run, for ctest:
//
//   node web_test.js CASE --page build/web [--native build/release/slimetoys] [--out DIR]
//
// CASE: draw, squish, wrap, vibrate, picker, prefs, host, startup, errors, size, trace, downloads, mix. Exit
// status 0 when the case holds; each failed check is printed. The downloads case writes its
// pictures with --fixtures (the native web_fixtures program). Chromium is found on PATH or in $SLIMETOYS_CHROMIUM.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { execFileSync } = require('child_process');
const { launchBrowser, servePage, openGame, Touch, canvasPoint, readPng, clickKey,
  closeInterstitial, consentShown, agreeConsent } = require('./page');

const args = process.argv.slice(2);
const which = args[0];
function opt(name, fallback) {
  const i = args.indexOf('--' + name);
  return i >= 0 ? args[i + 1] : fallback;
}
const pageDir = path.resolve(opt('page', 'build/web'));
const nativeBinary = opt('native', '') && path.resolve(opt('native'));
const fixturesBinary = opt('fixtures', '') && path.resolve(opt('fixtures'));
const outDir = path.resolve(opt('out', fs.mkdtempSync(path.join(os.tmpdir(), 'slimetoys-web-'))));
fs.mkdirSync(outDir, { recursive: true });

let failures = 0;
function check(ok, what, detail) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what + (detail !== undefined ? ' (' + detail + ')' : ''));
  if (!ok) failures++;
  return ok;
}
const audio = (events, suffix, action) =>
  events.filter((e) => e.event === 'audio' && e.action === action && e.source.endsWith(suffix));

// Where a player reaches for the slime (the native tests' press point) and a second finger.
const SLIME_A = { x: 430, y: 1130 };
const SLIME_B = { x: 650, y: 1010 };

const cases = {
  // The slime is drawn: glossy red in the middle, the studio's pale backdrop around it.
  async draw(game) {
    await game.page.waitForTimeout(500);
    const shot = readPng(await game.page.screenshot({ path: path.join(outDir, 'draw.png') }));
    const at = (x, y) => shot.pixel(canvasPoint(game, { x, y }));
    const slime = at(540, 1000), backdrop = at(540, 1650);
    check(slime.r > 140 && slime.g < 90 && slime.b < 110, 'the slime is red in the middle',
      JSON.stringify(slime));
    check(backdrop.r > 200 && backdrop.g > 190 && backdrop.b > 200, 'the backdrop is pale',
      JSON.stringify(backdrop));
    check(game.firstFrameMs > 0, 'a first frame was drawn', game.firstFrameMs.toFixed(0) + ' ms');
    check(game.canvas.width === 1080 && game.canvas.height === 1920,
      'the canvas fills the portrait screen at the pixel ratio',
      game.canvas.width + 'x' + game.canvas.height);
    // Turned to landscape: the canvas follows, and the slime is still drawn in the middle.
    await game.page.setViewportSize({ width: 960, height: 540 });
    await game.page.waitForTimeout(800);
    const size = await game.page.evaluate(() => {
      const c = document.getElementById('canvas');
      return { w: c.width, h: c.height };
    });
    check(size.w === 1920 && size.h === 1080, 'turned, the canvas is landscape',
      size.w + 'x' + size.h);
    const wide = readPng(await game.page.screenshot({ path: path.join(outDir, 'landscape.png') }));
    const mid = wide.pixel({ x: 520, y: 240 });
    check(mid.r > 140 && mid.g < 90, 'the slime is drawn in the landscape middle',
      JSON.stringify(mid));
  },

  // Two fingers held apart make two dents: the slime's picture changes under each of them.
  async dents(game) {
    await game.page.waitForTimeout(500);
    const before = readPng(await game.page.screenshot());
    const touch = new Touch(game);
    const left = { x: 400, y: 1000 }, right = { x: 680, y: 1000 };
    await touch.start([{ id: 1, ...left }, { id: 2, ...right }]);
    await game.page.waitForTimeout(1000);
    const held = readPng(await game.page.screenshot({ path: path.join(outDir, 'dents.png') }));
    for (const [name, p] of [['left', left], ['right', right]]) {
      const change = before.diffBox(held, canvasPoint(game, p), 50);
      check(change > 30, 'the ' + name + ' finger dents the slime', 'largest change ' + change);
    }
    await touch.end([1, 2]);
  },

  // Two fingers dent the slime and start the squish loop; lifting them plays the release.
  async squish(game) {
    await game.page.waitForTimeout(300);
    const quiet = await game.page.evaluate(() => window.slimetoys.audio());
    check(!quiet.started, 'no sound before the first touch', JSON.stringify(quiet));
    // A first visit: the consent panel, accepted with a click that also starts the sound.
    check(await agreeConsent(game), 'the consent panel shows on a first visit');
    const before = readPng(await game.page.screenshot());
    const touch = new Touch(game);
    await touch.start([{ id: 1, ...SLIME_A }, { id: 2, ...SLIME_B }]);
    for (let i = 1; i <= 10; i++) {
      await touch.move([{ id: 1, x: SLIME_A.x + 8 * i, y: SLIME_A.y - 6 * i },
        { id: 2, x: SLIME_B.x - 6 * i, y: SLIME_B.y + 4 * i }]);
      await game.page.waitForTimeout(30);
    }
    const pressed = readPng(await game.page.screenshot({ path: path.join(outDir, 'squish.png') }));
    let events = await game.trace();
    check(audio(events, '/LoopSound', 'play').length === 1, 'the squish loop starts once',
      audio(events, '/LoopSound', 'play').length);
    check(audio(events, '/ReleaseSound', 'play').length === 0, 'no release while held');
    const sound = await game.page.evaluate(() => window.slimetoys.audio());
    check(sound.started && sound.state === 'running', 'the first click starts Web Audio',
      JSON.stringify(sound));
    check(sound.queued > 0 && sound.peak > 0.01, 'the mixer\'s squish reaches it',
      'peak ' + sound.peak.toFixed(3) + ', ' + sound.queued + ' frames queued');
    // The dent: the slime's picture changes around the fingers, the backdrop far off does not.
    const near = before.diffBox(pressed, canvasPoint(game, { x: 540, y: 1060 }), 120);
    const far = before.diffBox(pressed, canvasPoint(game, { x: 540, y: 1700 }), 40);
    check(near > 40, 'the slime is dented under the fingers', 'largest change ' + near);
    check(far < 8, 'the backdrop far away is unchanged', 'largest change ' + far);
    await touch.end([1, 2]);
    await game.page.waitForTimeout(300);
    events = await game.trace();
    check(audio(events, '/ReleaseSound', 'play').length === 1, 'lifting plays the release once',
      audio(events, '/ReleaseSound', 'play').length);
    check(audio(events, '/LoopSound', 'stop').length === 1, 'the loop stops');
    // The tab hidden (as when the phone locks): the sound pauses; shown again, it goes on.
    const setHidden = (hidden) => game.page.evaluate(async (h) => {
      Object.defineProperty(document, 'hidden', { value: h, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
      await new Promise((r) => setTimeout(r, 300));
      return window.slimetoys.audio().state;
    }, hidden);
    check((await setHidden(true)) === 'suspended', 'a hidden tab pauses the sound');
    check((await setHidden(false)) === 'running', 'shown again, the sound goes on');
    // A finger held while the page loses the focus (another app comes over it) lets go: the
    // loop stops and the release plays, though the finger never lifted.
    await touch.start([{ id: 3, ...SLIME_A }]);
    await game.page.waitForFunction(() => window.slimetoys.trace().filter((e) =>
      e.event === 'audio' && e.action === 'play' && e.source.endsWith('/LoopSound')).length === 2,
    null, { timeout: 30000 }).catch(() => {});
    await game.page.evaluate(() => window.dispatchEvent(new Event('blur')));
    await game.page.waitForFunction(() => window.slimetoys.trace().filter((e) =>
      e.event === 'audio' && e.action === 'play' && e.source.endsWith('/ReleaseSound')).length > 1,
    null, { timeout: 30000 }).catch(() => {});
    events = await game.trace();
    check(audio(events, '/LoopSound', 'play').length === 2 &&
      audio(events, '/LoopSound', 'stop').length === 2 &&
      audio(events, '/ReleaseSound', 'play').length === 2,
    'losing the focus lets a held finger go', audio(events, '/ReleaseSound', 'play').length);
    await touch.end([3]);
    const fingers = await game.page.evaluate(() => window.slimetoys.page.scripted);
    check(fingers === false, 'played, not scripted');
  },

  // A finger swept along a row of bubble wrap pops each crossed cell once, with one pop each.
  async wrap(game) {
    await game.page.waitForTimeout(300);
    const touch = new Touch(game);
    const y = 1000;
    await touch.start([{ id: 7, x: 40, y }]);
    for (let x = 60; x <= 1040; x += 20) {
      await touch.move([{ id: 7, x, y }]);
      await game.page.waitForTimeout(17);
    }
    await touch.end([7]);
    // A loaded machine's page runs behind the protocol's events: the sweep is over when the
    // pops stop coming.
    const popsNow = async () => (await game.trace()).filter((e) => e.event === 'audio' &&
      e.action === 'play' && !e.source.startsWith('Mixer/'));
    let pops = await popsNow();
    for (let same = 0, t = 0; same < 3 && t < 150; t++) {
      await game.page.waitForTimeout(400);
      const again = await popsNow();
      same = again.length === pops.length ? same + 1 : 0;
      pops = again;
    }
    fs.writeFileSync(path.join(outDir, 'wrap_trace.json'), JSON.stringify(pops, null, 1));
    // The sheet's layout is the game's: a sweep across the screen crosses at least a row of
    // eight cells, and each crossed cell pops once, with one sound.
    check(pops.length >= 8, 'a sweep across the sheet pops the cells it crosses', pops.length);
    check(pops.every((e) => e.source.startsWith('WrapBubbles/WrapPopSounds/')),
      'every pop comes from the wrap');
    const popped = (await game.dump()).split('\n').filter((l) => /BubbleWrap\(popped\)/.test(l));
    check(popped.length === pops.length, 'one pop sound per popped cell',
      popped.length + ' cells, ' + pops.length + ' sounds');
  },

  // The toys' touch feedback is felt through the browser's vibration interface: each popped
  // cell buzzes; where the browser has no vibration the game goes on, still.
  async vibrate(game, browserCtx) {
    const sweep = async (g) => {
      const touch = new Touch(g);
      await touch.start([{ id: 4, x: 40, y: 1000 }]);
      for (let x = 60; x <= 1040; x += 40) {
        await touch.move([{ id: 4, x, y: 1000 }]);
        await g.page.waitForTimeout(17);
      }
      await touch.end([4]);
      await g.page.waitForTimeout(300);
      return (await g.trace()).filter((e) => e.event === 'audio' && e.action === 'play' &&
        e.source.startsWith('WrapBubbles/')).length;
    };
    const pops = await sweep(game);
    const felt = await game.page.evaluate(() => window.vibrations);
    check(pops >= 4, 'the sweep pops cells', pops);
    check(felt.length >= pops && felt.every((v) => v > 0 && v < 200),
      'each pop buzzes the phone briefly', JSON.stringify(felt));
    // A browser without vibration (a desktop's, an iPhone's).
    const page = await browserCtx.context.newPage();
    await page.addInitScript(() => { delete Navigator.prototype.vibrate; });
    const still = await openGame(browserCtx.context, browserCtx.base, '?toy=wrap', page);
    await agreeConsent(still);
    check((await sweep(still)) >= 4, 'without vibration the cells still pop');
    check(still.errors.length === 0, 'and nothing fails', still.errors.join('; '));
  },

  // The bottom picker, opened and used with the mouse as a player would, switches toys.
  async picker(game) {
    await game.page.waitForTimeout(300);
    check(/^\s*WrapBubbles inactive/m.test(await game.dump()), 'the wrap is put away at first');
    const click = async (name) => check(await clickKey(game, name), 'the ' + name + ' button is on screen');
    await click('Canvas/BottomScroll/OpenButton');
    // The picker's interstitial covers the game: the player closes it first.
    await closeInterstitial(game);
    await click('Canvas/BottomScroll/Buttons/Wrap');
    await closeInterstitial(game);
    await click('Canvas/BottomScroll/CloseButton');
    const dump = await game.dump();
    check(/^\s*WrapBubbles active/m.test(dump), 'the wrap is shown after picking it');
    check(/^\s*SoapBubbles inactive/m.test(dump), 'the soap bubbles stay put away');
    // And the wrap answers a finger.
    const touch = new Touch(game);
    await touch.start([{ id: 3, x: 40, y: 1000 }]);
    for (let x = 60; x <= 400; x += 20) {
      await touch.move([{ id: 3, x, y: 1000 }]);
      await game.page.waitForTimeout(17);
    }
    await touch.end([3]);
    await game.page.waitForTimeout(200);
    const pops = (await game.trace()).filter((e) => e.event === 'audio' && e.action === 'play' &&
      e.source.startsWith('WrapBubbles/'));
    check(pops.length >= 2, 'the picked wrap pops under a finger', pops.length);
  },

  // What a player leaves in the game survives a reload: the accepted consent, and a sound
  // unlocked by watching the rewarded video to its end. A write cut short by closing the tab
  // leaves the last good state, never a damaged store.
  async prefs(game, browserCtx) {
    const { page } = game;
    check(await agreeConsent(game), 'the consent panel shows on a first visit');
    const rows = 'MixerCanvas/Panel/List/Content/';
    const rowState = async (k) => {
      const m = (await game.dump()).match(new RegExp('^\\s*Row_' + k + ' .*SoundContainer\\((\\w+)\\)', 'm'));
      return m ? m[1] : 'missing';
    };
    check((await rowState(0)) === 'locked', 'the first sound starts locked', await rowState(0));
    await clickKey(game, 'Canvas/TopBar/MenuButton', 800);
    await closeInterstitial(game);  // the menu may bring one
    await clickKey(game, 'Canvas/Menu/Panel/SoundsButton', 800);
    check(await clickKey(game, rows + 'Row_0/Lock'), 'the locked sound\'s key is on screen');
    const video = await page.waitForSelector('#host-RewardedVideo', { state: 'visible',
      timeout: 30000 }).then(() => true, () => false);
    check(video, 'its key starts the rewarded video');
    await page.waitForFunction(() => /Reward earned/.test(
      document.getElementById('host-RewardedVideo-text').textContent), null, { timeout: 60000 });
    await page.click('#host-RewardedVideo .close');
    await page.waitForTimeout(400);
    check((await rowState(0)) === 'unlocked', 'watched to its end, the video unlocks the sound',
      await rowState(0));
    await page.waitForFunction(() => window.slimetoys.prefs.stored());
    let events = await game.trace();
    check(events.some((e) => e.event === 'pref' && e.key === 'SOUNDUNLOCKED0' && e.value === 1),
      'the unlock is stored');

    const again = await openGame(browserCtx.context, browserCtx.base, '', page);
    check(!(await consentShown(again)), 'after a reload the consent panel stays away');
    check((await rowState(0)) === 'unlocked', 'after a reload the sound is still unlocked',
      await rowState(0));
    check((await rowState(1)) === 'locked', 'and the next one still locked', await rowState(1));
    // Many writes, then the tab closed at once, while the copies to IndexedDB are under way.
    await again.page.evaluate(() => window.slimetoys.prefs.set('web_test_count', 1));
    await again.page.waitForFunction(() => window.slimetoys.prefs.stored());
    await again.page.evaluate(() => {
      for (let i = 2; i <= 40; i++) window.slimetoys.prefs.set('web_test_count', i);
    });
    await again.page.close();
    const third = await openGame(browserCtx.context, browserCtx.base, '');
    const v = await third.page.evaluate(() => window.slimetoys.prefs.get('web_test_count', -1));
    check(v >= 1 && v <= 40, 'after a tab closed mid-write the value is an old or a new one', v);
    check(await third.page.evaluate(() => window.slimetoys.prefs.get('SOUNDUNLOCKED0', 0)) === 1,
      'and the unlocked sound is kept');
    events = await third.trace();
    const faults = events.filter((e) => e.event === 'log' && /^Prefs:/.test(e.text));
    check(faults.length === 0, 'the store loads without a fault', JSON.stringify(faults));
  },

  // The host in the page: a rewarded video with its countdown pays onVideoComplete; closing one
  // early answers onVideoClose; a toast shows over the canvas.
  async host(game, browserCtx) {
    const { page } = game;
    // The overlays' own words follow the phone's language: English here, Chinese for a
    // Chinese phone.
    const words = (p) => p.evaluate(() => ['banner', 'ad', 'install', 'ok'].map((k) =>
      document.querySelector('[data-host-word="' + k + '"]').textContent));
    const english = await words(page);
    check(english.join('|') === 'Banner ad|Ad|Install|OK', 'the overlays speak English', english);
    const cn = await openGame(browserCtx.context, browserCtx.base, '?locale=CN');
    const chinese = await words(cn.page);
    check(chinese.join('|') === '横幅广告|广告|立即下载|确定', 'and Chinese for a Chinese phone',
      chinese);
    await cn.page.close();
    // A browser set to Chinese gets the game in Chinese without asking.
    const zhContext = await browserCtx.browser.newContext({ locale: 'zh-CN' });
    const zh = await openGame(zhContext, browserCtx.base, '');
    const zhWords = await words(zh.page);
    const region = /ADManager\(region=(\w+)/.exec(await zh.dump());
    check(zhWords.join('|') === '横幅广告|广告|立即下载|确定' && region && region[1] === 'CN',
      'a Chinese browser gets the game in Chinese', zhWords + ', region ' + (region && region[1]));
    await zhContext.close();
    await page.evaluate(() => Module.ccall('slimetoys_host_call', null, ['string', 'string'],
      ['showVideo', '']));
    await page.waitForTimeout(300);
    check(await page.isVisible('#host-RewardedVideo'), 'the rewarded video covers the game');
    const text = await page.textContent('#host-RewardedVideo-text');
    check(/^Reward in [1-5] s$/.test(text), 'its countdown shows', text);
    await page.waitForFunction(() => /Reward earned/.test(
      document.getElementById('host-RewardedVideo-text').textContent), null, { timeout: 60000 });
    await page.click('#host-RewardedVideo .close');
    await page.waitForTimeout(200);
    check(!(await page.isVisible('#host-RewardedVideo')), 'closing it hides it');
    const events = await game.trace();
    const logs = events.filter((e) => e.event === 'log').map((e) => e.text);
    const at = (t) => logs.indexOf(t);
    check(at('==onVideoShow==') >= 0 && at('==onVideoComplete==') > at('==onVideoShow=='),
      'the game hears onVideoShow, then onVideoComplete', logs.filter((t) => /Video/.test(t)));
    check(at('==onVideoClose==') < 0, 'no onVideoClose after the reward');
    // A second video closed before its countdown ends pays nothing.
    await page.evaluate(() => Module.ccall('slimetoys_host_call', null, ['string', 'string'],
      ['showVideo', '']));
    await page.waitForTimeout(500);
    await page.click('#host-RewardedVideo .close');
    await page.waitForTimeout(200);
    const later = (await game.trace()).filter((e) => e.event === 'log').map((e) => e.text);
    check(later.filter((t) => t === '==onVideoComplete==').length === 1 &&
      later.includes('==onVideoClose=='), 'closed early: onVideoClose and no second reward');
    await page.evaluate(() => Module.ccall('slimetoys_host_call', null, ['string', 'string'],
      ['androidToast', 'Hello from the host']));
    await page.waitForTimeout(100);
    check(await page.isVisible('#host-Toast'), 'a toast shows over the canvas');
    check((await page.textContent('#host-Toast-text')) === 'Hello from the host', 'with its text');
  },

  // The first seconds of a played page. The mixer's loops and pictures are made soon after
  // start-up, in the page's worker program: no frame waits for them, so none of the first
  // seconds' frames takes much longer than the steady ones after them (headless Chromium draws
  // in software: the steady frames are slow already, and the check is against their median).
  // Without Web Workers, or with the worker's script missing, the page makes them itself, one
  // a frame, and says so once on the console.
  async startup(game, browserCtx) {
    const { context, base } = browserCtx;
    // Every animation frame's time, from the page's start; the game draws in the same frames.
    // And how long the page's thread works in each frame callback (the game's frame), so that
    // a hitch is told from the software renderer's slow pace.
    const recordFrames = () => {
      window.__frameTimes = [];
      window.__busy = [];
      const raf = window.requestAnimationFrame.bind(window);
      const tick = (t) => {
        window.__frameTimes.push(t);
        raf(tick);
      };
      raf(tick);
      window.requestAnimationFrame = (cb) => raf((t) => {
        const s = performance.now();
        try {
          cb(t);
        } finally {
          window.__busy.push({ at: s, ms: performance.now() - s });
        }
      });
    };
    const fallbackLine = /background worker failed/;
    const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)] || 0;
    // Opens the page (in `reuse`: a reload), waits for every ambient line and some steady
    // frames after them; returns what it saw.
    const play = async (label, init, reuse, steadyMs = 0) => {
      const page = reuse || await context.newPage();
      await page.addInitScript(recordFrames);
      if (init) await page.addInitScript(init);
      const consoleLines = [];
      page.on('console', (m) => consoleLines.push(m.text()));
      const opened = await openGame(context, base, '', page);
      const allReady = await page.waitForFunction(() => window.slimetoys.trace().filter((e) =>
        e.event === 'log' && /^ambient (ready|failed): /.test(e.text)).length >= 9, null,
      { timeout: 90000 }).then(() => true, () => false);
      const readyAt = await page.evaluate(() => performance.now());
      await page.waitForTimeout(steadyMs);
      const seen = await page.evaluate(() => ({
        frames: window.__frameTimes, busy: window.__busy, first: window.slimetoys.page.firstFrameMs,
        lines: window.slimetoys.trace().filter((e) => e.event === 'log' &&
          /^ambient /.test(e.text)).map((e) => e.text),
      }));
      const gaps = [];
      for (let i = 1; i < seen.frames.length; i++)
        gaps.push({ at: seen.frames[i] - seen.first, gap: seen.frames[i] - seen.frames[i - 1] });
      // Frames begun after the first one (which builds the scene) until all is in place.
      const startUp = gaps.filter((g) => g.at - g.gap >= 0 && g.at <= readyAt - seen.first + 300);
      const steady = gaps.filter((g) => g.at > readyAt - seen.first + 500).map((g) => g.gap);
      const worst = startUp.reduce((m, g) => Math.max(m, g.gap), 0);
      const first3 = gaps.filter((g) => g.at - g.gap >= 0 && g.at <= 3000)
        .reduce((m, g) => Math.max(m, g.gap), 0);
      const busy = seen.busy.map((b) => ({ at: b.at - seen.first, ms: b.ms }));
      fs.writeFileSync(path.join(outDir, label.replace(/\W+/g, '_') + '_gaps.json'),
        JSON.stringify({ readyMs: readyAt - seen.first, gaps, busy }, null, 0));
      const worstBusy = busy.filter((b) => b.at >= 0 && b.at <= readyAt - seen.first + 300)
        .reduce((m, b) => Math.max(m, b.ms), 0);
      const r = { label, page, opened, allReady, lines: seen.lines, consoleLines, worst, first3,
        worstBusy, steady: median(steady), startUpFrames: startUp.length,
        readyMs: readyAt - seen.first };
      console.log(label + ': ambient ready ' + r.readyMs.toFixed(0) + ' ms after the first ' +
        'frame; worst gap ' + worst.toFixed(0) + ' ms over ' + startUp.length + ' frames ' +
        '(first 3 s: ' + first3.toFixed(0) + ' ms), longest frame callback ' +
        worstBusy.toFixed(0) + ' ms; steady gap median ' + r.steady.toFixed(0) + ' ms');
      return r;
    };
    const ambientOk = (r) => {
      check(r.allReady && r.lines.filter((t) => /^ambient ready: /.test(t)).length === 9,
        r.label + ': the pictures and all eight loops become ready', r.lines.join(', '));
      check(!r.lines.some((t) => /^ambient failed/.test(t)), r.label + ': none fails');
    };

    // A reload of the runner's page (the consent already accepted): the worker program runs.
    const played = await play('with the worker', null, game.page, 3000);
    ambientOk(played);
    check(played.startUpFrames >= 10 && played.steady > 0, 'frames are measured',
      played.startUpFrames + ' frames before all is ready');
    check(played.worst <= 2.5 * played.steady,
      'no frame of the first seconds takes far longer than the steady ones',
      'worst ' + played.worst.toFixed(0) + ' ms, steady median ' + played.steady.toFixed(0) + ' ms');
    // The software renderer's pace hides much of a hitch from the frame times (the page's
    // thread works while the renderer draws the last frame): the page's own work in a frame
    // tells. Made on the page's thread, a loop holds a frame up for 40 to 150 ms here.
    check(played.worstBusy <= 0.5 * played.steady,
      'the page\'s thread never works longer in a frame than half a steady frame',
      'longest ' + played.worstBusy.toFixed(0) + ' ms, steady frame ' + played.steady.toFixed(0) + ' ms');
    check(!played.consoleLines.some((t) => fallbackLine.test(t)), 'the worker program starts',
      played.consoleLines.filter((t) => /worker/.test(t)).join('; '));
    await game.page.close();

    // A browser without Web Workers, and a worker whose script is missing: the page makes the
    // same things itself.
    const cases = [
      ['without Web Workers', () => { delete window.Worker; window.Worker = undefined; }],
      ['with the worker script missing', () => {
        const Real = window.Worker;
        window.Worker = function (url, o) {
          return new Real(String(url).replace(/slimetoys_worker/, 'missing_worker'), o);
        };
      }],
      // The worker fails halfway: its fourth call names a function it does not have, which
      // throws in the worker; what it has not answered yet is made in the page.
      ['with the worker failing halfway', () => {
        const Real = window.Worker;
        window.Worker = function (url, o) {
          const w = new Real(url, o), post = w.postMessage.bind(w);
          let calls = 0;
          w.postMessage = (m, t) => post(++calls === 4 ? { ...m, funcName: 'no_such_entry' } : m, t);
          return w;
        };
      }],
    ];
    for (const [label, init] of cases) {
      const r = await play(label, init);
      ambientOk(r);
      const said = r.consoleLines.filter((t) => fallbackLine.test(t));
      check(said.length === 1, label + ': the page says once that it makes them itself',
        said.join('; ') || 'nothing said');
      const errors = r.opened.errors.filter((e) => !/favicon|missing_worker|404/.test(e));
      check(errors.length === 0, label + ': no page errors', errors.join('; '));
      await r.page.close();
    }
  },

  // The whole download, compressed as a server sends it, stays under 6 MB.
  async size() {
    let total = 0;
    for (const f of ['slimetoys.wasm', 'slimetoys.data', 'slimetoys.js', 'index.html',
      'slimetoys_worker.js', 'slimetoys_worker.wasm'])
      total += zlib.gzipSync(fs.readFileSync(path.join(pageDir, f)), { level: 9 }).length;
    check(total < 6e6, 'the page downloads under 6 MB compressed', (total / 1e6).toFixed(2) + ' MB');
  },

  // A shared mix: a link with ?mix= opens the game with it, and the page's Share key, shown
  // while the mixer is open, makes that link from the mix as it stands.
  async mix(game, browserCtx) {
    fs.writeFileSync(path.join(outDir, 'mix.txt'),
      '0 click GDPR/Panel/OKButton\n1 send Mixer UnlockSounds\n' +
      '2 click Canvas/TopBar/MenuButton\n40 click Canvas/Menu/Panel/SoundsButton\n' +
      '100000 dump /dev/null\n');
    const linked = await openGame(browserCtx.context, browserCtx.base,
      '?mix=0-850-0-350&script=' + encodeURIComponent('/out/mix.txt'));
    // Unlocked at frame 1, the link's loops fade in over the next second and a half.
    await linked.page.waitForFunction(() => /Row_7 /.test(window.slimetoys.dump()) &&
      window.slimetoys.trace().some((e) => e.frame > 200), null, { timeout: 120000 });
    const dump = await linked.dump();
    const slider = (k) => {
      const m = new RegExp('^(\\s*)Row_' + k + ' [^\\n]*\\n(?:\\1\\s+[^\\n]*\\n)*?\\1\\s+Slider [^\\n]*Slider\\(value=([0-9.]+)\\)', 'm').exec(dump);
      return m ? +m[2] : -1;
    };
    check(slider(1) === 0.85 && slider(3) === 0.35 && slider(0) === 0,
      'the link\'s mix is on the sliders', [0, 1, 2, 3].map(slider).join(' '));
    const link = await linked.page.evaluate(() => slimetoysPage.mixLink());
    check(/[?&]mix=0-850-0-350-0-0-0-0(&|$)/.test(link) && !/script=/.test(link),
      'the page makes the link of the mix as it stands', link);
    await linked.page.close();
    // A player's page: the key shows once the mixer is open, and a tap makes the link.
    const { page } = game;
    check(!(await page.isVisible('#share-mix')), 'no Share key while the mixer is closed');
    await clickKey(game, 'Canvas/TopBar/MenuButton', 800);
    await closeInterstitial(game);
    await clickKey(game, 'Canvas/Menu/Panel/SoundsButton', 900);
    check(await page.waitForSelector('#share-mix', { state: 'visible', timeout: 5000 })
      .then(() => true, () => false), 'the Share key shows with the mixer');
    await page.click('#share-mix');
    const shared = await page.evaluate(() => slimetoysPage.sharedLink || '');
    check(/[?&]mix=0-0-0-0-0-0-0-0(&|$)/.test(shared), 'a tap shares the link', shared);
  },

  // Bad input gets a clear message on the page, as the runner gives it, and nothing runs.
  async errors(game, browserCtx) {
    fs.writeFileSync(path.join(outDir, 'bad.txt'), '0 touch 0 10 10\n5 squash 1 2\n');
    const cases = [
      ['?script=' + encodeURIComponent('/out/bad.txt'), /\/out\/bad\.txt:2: unknown verb/],
      ['?script=' + encodeURIComponent('/out/missing.txt'), /cannot read script .*missing\.txt \(HTTP 404\)/],
      ['?toy=kite', /toy .*kite.* is not in this build/],
      ['?locale=XX', /--locale/],
    ];
    for (const [query, expected] of cases) {
      const page = await browserCtx.context.newPage();
      await page.goto(browserCtx.base + query);
      await page.waitForFunction(() => window.slimetoys && window.slimetoys.page.fatal, null,
        { timeout: 30000 }).catch(() => {});
      const shown = (await page.isVisible('#slimetoys-error')) &&
        (await page.textContent('#slimetoys-error'));
      check(!!shown && expected.test(shown), query + ' says what is wrong', shown || 'nothing shown');
      const drawn = await page.evaluate(() => !!window.slimetoys.page.firstFrameMs);
      check(!drawn, query + ' runs no frame');
      await page.close();
    }
  },

  // The page's picture downloads. The menu's native ad key gets its packaged picture from the
  // page's raw folder, read and decoded as natively; addresses go out through the browser's
  // fetch, between frames, under the same rules as natively.
  async downloads(game) {
    const { page } = game;
    await clickKey(game, 'Canvas/TopBar/MenuButton', 800);
    await closeInterstitial(game);  // the menu may bring one
    await page.waitForTimeout(500);
    await page.screenshot({ path: path.join(outDir, 'menu.png') });
    const raw = fs.readFileSync(path.join(__dirname, '..', '..', 'game', 'raw', 'native_btn.png'));
    const ended = (await game.trace()).filter((e) => e.event === 'download');
    // Traced by its name in the package, as natively.
    const btn = ended.filter((e) => e.url === 'raw/native_btn.png');
    check(btn.length >= 1 && btn.every((e) => e.status === 200 && e.bytes === raw.length && !e.error),
      'the menu\'s native ad key loads its packaged picture', JSON.stringify(ended));
    const dump = await game.dump();
    fs.writeFileSync(path.join(outDir, 'menu_dump.txt'), dump);
    check(/^\s*NativeAd active/m.test(dump) && /^\s*Button active.*Image\(sprite=native_btn\.png\)/m.test(dump),
      'and its key shows it');

    // The pictures, written by the native encoders, and bodies that must be refused.
    if (!check(!!fixturesBinary, 'a fixture writer is given (--fixtures)')) return;
    execFileSync(fixturesBinary, [outDir]);
    fs.writeFileSync(path.join(outDir, 'page.txt'), '<html><body>no picture here</body></html>');
    const big = Buffer.alloc(8 * 1024 * 1024 + 1000);
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]).copy(big);
    fs.writeFileSync(path.join(outDir, 'big.png'), big);
    // A JPEG whose Huffman table counts more codes than there can be, and an address with a
    // space in it.
    fs.copyFileSync(path.join(__dirname, '..', 'fixtures', 'pictures', 'dht.jpg'),
      path.join(outDir, 'dht.jpg'));
    fs.copyFileSync(path.join(outDir, 'icon.png'), path.join(outDir, 'with space.png'));
    // Another origin: a picture served without CORS headers, and an address that never answers.
    const http = require('http');
    const other = http.createServer((req, res) => {
      if (req.url === '/hang') return;  // never answers
      res.writeHead(200, { 'Content-Type': 'image/png' });
      res.end(fs.readFileSync(path.join(outDir, 'icon.png')));
    });
    await new Promise((r) => other.listen(0, '127.0.0.1', r));
    const elsewhere = 'http://127.0.0.1:' + other.address().port;
    // And a port where nothing listens any more.
    const gone = http.createServer();
    await new Promise((r) => gone.listen(0, '127.0.0.1', r));
    const closedPort = gone.address().port;
    await new Promise((r) => gone.close(r));
    const here = new URL(page.url()).origin;
    const cases = [
      [here + '/out/icon.png', { ok: true, status: 200, width: 256, height: 256 }],
      [here + '/out/main.jpg', { ok: true, status: 200, width: 800, height: 450 }],
      [here + '/out/logo.webp', { ok: true, status: 200, width: 120, height: 56 }],
      [here + '/out/none.png', { ok: false, status: 404, error: /^HTTP status 404$/ }],
      [here + '/out/page.txt', { ok: false, status: 200, error: /^body is not a picture/ }],
      [here + '/out/big.png', { ok: false, status: 200, error: /^body larger than 8388608 bytes refused$/ }],
      [here + '/out/dht.jpg', { ok: false, status: 200, error: /^broken JPEG picture: / }],
      [here + '/out/with space.png', { ok: true, status: 200, width: 256, height: 256 }],
      [elsewhere + '/icon.png', { ok: false, status: 0, error: /CORS/ }],
      ['http://127.0.0.1:' + closedPort + '/icon.png', { ok: false, status: 0, error: /network error/ }],
      [elsewhere + '/hang', { ok: false, status: 0, error: /^Timeout was reached$/ }],
      [here.replace('http:', 'ftp:') + '/out/icon.png', { ok: false, status: 0, error: /only http and https/ }],
    ];
    // Every download ends (the silent server's by its time-out): a download that hangs fails
    // its case below with the wait's own error.
    const handles = await page.evaluate((urls) => urls.map((u) => window.slimetoys.download(u)),
      cases.map((c) => c[0]));
    const states = [];
    for (const h of handles) {
      const s = await page.waitForFunction((k) => {
        const st = window.slimetoys.downloadState(k);
        return st.done ? st : null;
      }, h, { timeout: 120000, polling: 100 }).then((j) => j.jsonValue(), (e) => ({ error: String(e) }));
      states.push(s);
    }
    other.close();
    const events = (await game.trace()).filter((e) => e.event === 'download');
    const logs = (await game.trace()).filter((e) => e.event === 'log').map((e) => e.text);
    cases.forEach(([url, want], i) => {
      const got = states[i];
      let ok = got.ok === want.ok && got.status === want.status;
      if (want.ok) ok = ok && got.width === want.width && got.height === want.height && !got.error;
      else ok = ok && want.error.test(got.error || '') && !got.width;
      check(ok, url.replace(here, '') + (want.ok ? ' downloads and decodes' : ' fails as it should'),
        JSON.stringify(got));
      const ev = events.filter((e) => e.url === url);
      check(ev.length === 1 && (want.ok ? ev[0].status === 200 && ev[0].bytes === got.bytes :
        ev[0].error === got.error), '  with one download trace event', JSON.stringify(ev));
      if (!want.ok)
        check(logs.includes('download failed: ' + url + ': ' + got.error), '  and its log line');
    });
    // The frames went on while the silent server was waited for: the page never waits for the
    // network (the unsupported address ended at once, in the frame that asked).
    const frameOf = (u) => (events.find((e) => e.url === u) || { frame: -1 }).frame;
    const waited = frameOf(elsewhere + '/hang') - frameOf(cases[cases.length - 1][0]);
    check(waited >= 10, 'frames went on while a download waited', waited + ' frames');
    // What the browser itself reports of the refused fetches is expected here.
    const expected = /net::ERR_|blocked by CORS policy|status of 404/;
    game.errors.splice(0, game.errors.length, ...game.errors.filter((e) => !expected.test(e)));
  },

  // The same script played by the native runner and by the page gives the same trace.
  async trace(game, browserCtx) {
    if (!check(!!nativeBinary, 'a native binary is given (--native)')) return;
    const script = fs.readFileSync(path.join(__dirname, 'same_trace.txt'), 'utf8');
    fs.writeFileSync(path.join(outDir, 'same_trace.txt'), script);
    // A first visit on both sides: no preferences left from an earlier run.
    for (const f of fs.readdirSync(outDir))
      if (f.startsWith('prefs.txt')) fs.rmSync(path.join(outDir, f), { force: true });
    execFileSync(nativeBinary, ['--headless', '--script', path.join(outDir, 'same_trace.txt'),
      '--trace', path.join(outDir, 'native.jsonl'), '--prefs', path.join(outDir, 'prefs.txt')],
    { cwd: outDir, stdio: ['ignore', 'ignore', 'inherit'] });
    const native = fs.readFileSync(path.join(outDir, 'native.jsonl'), 'utf8').trim().split('\n');
    const scripted = await openGame(browserCtx.context, browserCtx.base,
      '?script=' + encodeURIComponent('/tests/same_trace.txt'));
    // The script's 370 frames, as fast as the machine runs them (slow on a loaded one).
    await scripted.page.waitForSelector('#slimetoys-trace', { state: 'attached', timeout: 300000 });
    const text = await scripted.page.textContent('#slimetoys-trace');
    fs.writeFileSync(path.join(outDir, 'page.jsonl'), text);
    const inPage = text.trim().split('\n');
    let first = -1;
    for (let i = 0; i < Math.max(native.length, inPage.length); i++)
      if (native[i] !== inPage[i]) { first = i; break; }
    check(native.length > 20, 'the script gives a real trace', native.length + ' events');
    check(first < 0, 'the page and the native runner trace the same events, frame for frame',
      first < 0 ? native.length + ' events' :
        'first difference at event ' + first + ':\n  native: ' + native[first] + '\n  page:   ' +
        inPage[first]);
    // The script's picture, taken in the page as the runner takes it: the whole canvas.
    const png = await scripted.page.evaluate(() => {
      const f = window.slimetoys.file('slime_pressed.png');
      return f ? Array.from(f) : null;
    });
    if (check(png !== null, 'the script\'s screenshot is in the page\'s files')) {
      fs.writeFileSync(path.join(outDir, 'page_slime_pressed.png'), Buffer.from(png));
      const pic = readPng(Buffer.from(png));
      check(pic.width === 1080 && pic.height === 1920, 'at the script\'s size',
        pic.width + 'x' + pic.height);
      const mid = pic.pixel({ x: 540, y: 960 }, 1);
      check(mid.r > 140 && mid.g < 90, 'showing the slime', JSON.stringify(mid));
    }
    const fromApi = await scripted.page.evaluate(() => window.slimetoys.trace().length);
    check(fromApi === inPage.length, 'window.slimetoys.trace() holds the same events', fromApi);
  },
};

(async () => {
  if (!cases[which]) {
    console.error('web_test: unknown case ' + which + ' (' + Object.keys(cases).join(', ') + ')');
    process.exit(2);
  }
  const server = await servePage(pageDir, { '/tests/': __dirname, '/out/': outDir });
  const browser = await launchBrowser();
  try {
    const context = await browser.newContext({
      viewport: { width: 540, height: 960 }, deviceScaleFactor: 2, hasTouch: true,
    });
    const query = { wrap: '?toy=wrap', vibrate: '?toy=wrap' }[which] || '';
    // The vibration case records what the page asks of the browser's vibration interface.
    if (which === 'vibrate')
      await context.addInitScript(() => {
        window.vibrations = [];
        Navigator.prototype.vibrate = function (v) { window.vibrations.push(v); return true; };
      });
    const game = await openGame(context, server.base, query);
    // A returning player's game: the consent panel accepted (the cases about a first visit
    // accept it themselves).
    if (!['squish', 'prefs', 'errors', 'size', 'trace'].includes(which)) await agreeConsent(game);
    await cases[which](game, { context, base: server.base, browser });
    const errors = game.errors.filter((e) => !/favicon/.test(e));
    check(errors.length === 0, 'no page errors', errors.join('; '));
  } catch (e) {
    check(false, 'the case ran to its end', e.stack);
  } finally {
    await browser.close();
    server.close();
  }
  console.log(failures === 0 ? 'web_test ' + which + ': passed' : 'web_test ' + which + ': ' +
    failures + ' failed (pictures and traces in ' + outDir + ')');
  process.exit(failures === 0 ? 0 : 1);
})();
