#!/usr/bin/env node
// The browser build played as a visitor plays it: the page served on the loopback address,
// opened in headless Chromium, and driven over the DevTools protocol (real touch events, mouse
// clicks, reloads). One case a run, for ctest:
//
//   node web_test.js CASE --page build/web [--native build/release/slimetoys] [--out DIR]
//                    [--fixtures web_fixtures] [--server slimetoys-page-server]
//
// CASE: draw, squish, wrap, vibrate, picker, prefs, host, overlays, served, storage, offline,
// adaptive, startup, errors, size, trace, downloads, mix. Exit status 0 when the case holds; each failed check
// is printed. The downloads case writes its pictures with --fixtures (the native web_fixtures
// program); served and offline play the page through its own server (--server). Chromium is
// found on PATH or in $SLIMETOYS_CHROMIUM.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { execFileSync } = require('child_process');
const { launchBrowser, servePage, startPageServer, openGame, Touch, canvasPoint, readPng, clickKey,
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
const serverBinary = opt('server', '') && path.resolve(opt('server'));
const outDir = path.resolve(opt('out', fs.mkdtempSync(path.join(os.tmpdir(), 'slimetoys-web-'))));
fs.mkdirSync(outDir, { recursive: true });

// `promise`, or nothing after `ms`: for the browser's waits that may never end.
const within = (promise, ms) => Promise.race([promise, new Promise((r) => setTimeout(r, ms))]);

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
// The phone shapes the page is played on, in CSS pixels, portrait and landscape; two with the
// safe-area insets of a notch and a home bar.
const SHAPES = [[360, 800], [390, 844, { top: 47, bottom: 34, left: 0, right: 0 }], [412, 915],
  [844, 390, { top: 0, bottom: 21, left: 47, right: 47 }], [915, 412]];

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

  // The page's overlays on every phone shape: the banner keeps to the strip the game leaves it
  // (the Toys tab above it is the game's to touch), the cards and videos fit inside the screen
  // with their close keys wholly on it, and a tap closes them. Pictures of each in outDir.
  async overlays(game, browserCtx) {
    await game.page.close();
    for (const [w, h, insets] of SHAPES) {
      const inset = insets || { top: 0, bottom: 0, left: 0, right: 0 };
      const shape = w + 'x' + h + (insets ? ' with insets' : '');
      const context = await browserCtx.browser.newContext({ viewport: { width: w, height: h },
        deviceScaleFactor: 3, hasTouch: true, isMobile: true });
      const page0 = await context.newPage();
      if (insets)
        await (await context.newCDPSession(page0)).send('Emulation.setSafeAreaInsetsOverride',
          { insets });
      const g = await openGame(context, browserCtx.base, '', page0);
      await agreeConsent(g);
      const { page } = g;
      const call = (m, a) => page.evaluate(([m, a]) => Module.ccall('slimetoys_host_call', null,
        ['string', 'string'], [m, a || '']), [m, a]);
      const onScreen = async (sel) => {
        const r = await page.evaluate((q) => {
          const el = document.querySelector(q);
          const b = el && el.getBoundingClientRect();
          return b && { left: b.left, top: b.top, right: b.right, bottom: b.bottom,
            width: b.width, height: b.height };
        }, sel);
        const ok = !!r && r.width >= 44 && r.height >= 44 && r.left >= inset.left &&
          r.top >= inset.top && r.right <= w - inset.right && r.bottom <= h - inset.bottom;
        check(ok, shape + ': ' + sel + ' lies wholly in the safe area, at least 44 px',
          JSON.stringify(r));
        return r;
      };
      const tapCloses = async (part, sel) => {
        const r = await onScreen(sel);
        if (r) await page.touchscreen.tap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        await page.waitForTimeout(300);
        check(!(await page.isVisible('#host-' + part)), shape + ': a tap on it closes the ' + part);
      };
      await page.waitForTimeout(300);
      await call('showBanner');
      await page.waitForTimeout(400);
      check(await page.isVisible('#host-Banner'), shape + ': the banner shows');
      // The game is told the insets, in its own pixels.
      const screen = await page.evaluate(() => window.slimetoys.screen());
      check(['left', 'top', 'right', 'bottom'].every((k) => screen.insets[k] === inset[k] * 3),
        shape + ': the game knows the safe area', JSON.stringify(screen));
      // The Toys tab stands above the banner: the element at its centre is the game's canvas.
      const tab = await page.evaluate(() => window.slimetoys.rect('Canvas/BottomScroll/OpenButton'));
      const c = await page.evaluate(() => {
        const el = document.getElementById('canvas'), b = el.getBoundingClientRect();
        return { width: el.width, height: el.height, left: b.left, top: b.top, cssWidth: b.width };
      });
      const s = c.cssWidth / c.width;
      const cx = c.left + (tab.x + tab.width / 2) * s, cy = c.top + (c.height - tab.y - tab.height / 2) * s;
      const hit = await page.evaluate(([x, y]) => {
        const el = document.elementFromPoint(x, y);
        return el ? el.id || el.className || el.tagName : 'nothing';
      }, [cx, cy]);
      check(hit === 'canvas', shape + ': the banner leaves the Toys tab to the game', hit +
        ' at ' + cx.toFixed(0) + ',' + cy.toFixed(0));
      const banner = await page.evaluate(() => document.getElementById('host-Banner')
        .getBoundingClientRect().toJSON());
      check(Math.abs(banner.bottom - (h - inset.bottom)) < 0.5 && banner.left >= inset.left &&
        banner.right <= w - inset.right + 0.5 && banner.height > 20,
      shape + ': the banner stands on the safe area\'s foot', JSON.stringify(banner));
      await page.screenshot({ path: path.join(outDir, shape.replace(/ /g, '_') + '_banner.png') });

      await call('showInsert');
      await page.waitForTimeout(300);
      check(await page.isVisible('#host-Interstitial'), shape + ': the interstitial shows');
      const card = await onScreen('#host-Interstitial .card');
      check(!!card, shape + ': its card fits the screen');
      await page.screenshot({ path: path.join(outDir, shape.replace(/ /g, '_') + '_interstitial.png') });
      await tapCloses('Interstitial', '#host-Interstitial .close');
      // A tap on the dimmed screen beside the card closes it too.
      await call('showInsert');
      await page.waitForTimeout(300);
      await page.touchscreen.tap(4, 4);
      await page.waitForTimeout(300);
      check(!(await page.isVisible('#host-Interstitial')), shape + ': a tap beside the card closes it');

      await call('showVideo');
      await page.waitForTimeout(300);
      await page.screenshot({ path: path.join(outDir, shape.replace(/ /g, '_') + '_video.png') });
      await tapCloses('RewardedVideo', '#host-RewardedVideo .close');
      await call('FullScreenVideo');
      await page.waitForTimeout(300);
      await tapCloses('FullScreenVideo', '#host-FullScreenVideo .close');

      await call('yszc');
      await page.waitForTimeout(300);
      check(await page.isVisible('#host-Message'), shape + ': the message card shows');
      await onScreen('#host-Message .card');
      await page.screenshot({ path: path.join(outDir, shape.replace(/ /g, '_') + '_message.png') });
      await tapCloses('Message', '#host-Message .ok');

      await call('androidToast', 'A toast over the game');
      await page.waitForTimeout(200);
      const toast = await page.evaluate(() => document.getElementById('host-Toast')
        .getBoundingClientRect().toJSON());
      check(toast.top >= inset.top && toast.left >= inset.left && toast.right <= w - inset.right &&
        toast.bottom <= banner.top,
        shape + ': the toast shows whole, above the banner', JSON.stringify(toast));
      await page.screenshot({ path: path.join(outDir, shape.replace(/ /g, '_') + '_toast.png') });
      const errors = g.errors.filter((e) => !/favicon/.test(e));
      check(errors.length === 0, shape + ': no page errors', errors.join('; '));
      await context.close();
    }
  },

  // A first visit through the page's own server, as the browser counts it: the encoded bytes
  // of every answer (the page's and its worker's), in an English and in a Chinese browser.
  // The server hands out only the page's files, compressed.
  async served(game, browserCtx) {
    await game.page.close();
    if (!check(!!serverBinary, 'the page server is given (--server)')) return;
    const server = await startPageServer(serverBinary, pageDir);
    try {
      for (const [locale, region, most] of [['en-US', 'EN', 2e6], ['zh-CN', 'CN', 2.5e6]]) {
        const context = await browserCtx.browser.newContext({ locale, viewport: { width: 390,
          height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
        // As in a player's browser (not one driven by a test): the first tap asks for full
        // screen, once; the request is recorded rather than made.
        await context.addInitScript(() => {
          Object.defineProperty(Navigator.prototype, 'webdriver', { get: () => false });
          window.__fullscreenAsks = 0;
          Element.prototype.requestFullscreen = function () {
            window.__fullscreenAsks++;
            return Promise.resolve();
          };
        });
        const page = await context.newPage();
        // Every answer the page's tab receives, its worker's included, with its encoded size.
        const got = [];
        const sizes = [];
        // (The browser's count of a service worker's request may never come: there the body's
        // Content-Length, which is its encoded size, and the headers' length count instead.)
        context.on('requestfinished', (req) => sizes.push((async () => {
          const res = await req.response();
          const sz = await Promise.race([req.sizes(),
            new Promise((r) => setTimeout(() => r(null), 3000))]);
          const headers = await res.headersArray();
          const bytes = sz ? sz.responseBodySize + sz.responseHeadersSize :
            Number(res.headers()['content-length'] || 0) +
            headers.reduce((n, h) => n + h.name.length + h.value.length + 4, 0);
          got.push({ url: req.url(), status: res.status(), encoding: res.headers()['content-encoding'] || '',
            bytes, counted: sz ? 'browser' : 'headers' });
        })()));
        const g = await openGame(context, server.base, '', page);
        // The worker's program and everything of the first seconds.
        await page.waitForTimeout(3000);
        await within(Promise.all(sizes), 10000);
        const all = got;
        const total = all.reduce((n, r) => n + r.bytes, 0);
        const name = (r) => new URL(r.url).pathname.slice(1) || 'index.html';
        console.log(region + ' first visit: ' + (total / 1e6).toFixed(3) + ' MB in ' + all.length +
          ' answers, first frame ' + g.firstFrameMs.toFixed(0) + ' ms: ' +
          all.map((r) => name(r) + ' ' + (r.bytes / 1e3).toFixed(1) + ' kB ' + r.encoding +
            (r.counted === 'browser' ? '' : ' (by its headers)')).join(', '));
        check(total > 0 && total <= most, region + ': the first visit transfers at most ' +
          most / 1e6 + ' MB', (total / 1e6).toFixed(3) + ' MB');
        const wasm = all.find((r) => name(r) === 'slimetoys.wasm');
        check(!!wasm && wasm.encoding === 'br', region + ': the program comes compressed (brotli)',
          wasm && wasm.encoding);
        const cjk = all.some((r) => name(r) === 'slimetoys_cjk.ttf');
        check(cjk === (region === 'CN'), region + ': the Chinese letters are fetched ' +
          (region === 'CN' ? 'by a Chinese page' : 'not at all'), cjk);
        check((await page.title()) === (region === 'CN' ? '解压史莱姆' : 'Slime Toys'),
          region + ': the title is in the region\'s language', await page.title());
        const manifest = await page.evaluate(() => fetch(document.getElementById('manifest').href)
          .then((r) => r.json()));
        check(manifest.display === 'standalone' && manifest.icons.length >= 2 &&
          manifest.name === (await page.title()), region + ': its manifest installs the game',
        JSON.stringify(manifest));
        // Only the page's files; the rest of the build folder is nobody's business.
        const status = await page.evaluate(async () => {
          const out = {};
          for (const u of ['/CMakeCache.txt', '/compile_commands.json', '/page_files.txt',
            '/libgame.a', '/%2e%2e/CMakeCache.txt', '/index.html', '/icon_192.png', '/sw.js'])
            out[u] = (await fetch(u, { cache: 'no-store' })).status;
          return out;
        });
        check(status['/CMakeCache.txt'] === 404 && status['/compile_commands.json'] === 404 &&
          status['/page_files.txt'] === 404 && status['/libgame.a'] === 404 &&
          status['/%2e%2e/CMakeCache.txt'] === 404, region + ': the build\'s own files are 404',
        JSON.stringify(status));
        check(status['/index.html'] === 200 && status['/icon_192.png'] === 200 &&
          status['/sw.js'] === 200, region + ': the page\'s are there', JSON.stringify(status));
        check((await page.evaluate(() => window.__fullscreenAsks)) === 0,
          region + ': no full screen before a tap');
        await page.touchscreen.tap(200, 400);
        await page.touchscreen.tap(200, 420);
        check((await page.evaluate(() => window.__fullscreenAsks)) === 1,
          region + ': the first tap asks for full screen, once',
          await page.evaluate(() => window.__fullscreenAsks));
        const errors = g.errors.filter((e) => !/favicon|status of 404/.test(e));
        check(errors.length === 0, region + ': no page errors', errors.join('; '));
        // (A context whose service worker is still installing may take long to close.)
        await within(context.close(), 10000);
      }
    } finally {
      await server.stop();
    }
  },

  // Storage that never holds up the page and never loses a write.
  async storage(game, browserCtx) {
    const { browser, base } = browserCtx;
    await game.page.close();
    // A browser whose IndexedDB never answers (and one whose localStorage refuses too): the
    // page starts anyway, in time, and says once where the preferences are kept, if anywhere.
    const silent = [
      ['IndexedDB silent', false, /IndexedDB does not answer: preferences are kept in localStorage only/],
      ['IndexedDB silent, localStorage refusing', true, /preferences will not be kept/],
    ];
    for (const [label, noLocal, said] of silent) {
      const context = await browser.newContext({ viewport: { width: 390, height: 844 },
        deviceScaleFactor: 2, hasTouch: true });
      await context.addInitScript((refuse) => {
        const never = () => ({ result: null, error: null });
        Object.defineProperty(window, 'indexedDB', { configurable: true,
          get: () => ({ open: never, deleteDatabase: never }) });
        if (refuse)
          Storage.prototype.setItem = () => { throw new DOMException('full', 'QuotaExceededError'); };
      }, noLocal);
      const page = await context.newPage();
      const warnings = [];
      page.on('console', (m) => { if (m.type() === 'warning') warnings.push(m.text()); });
      const g = await openGame(context, base, '', page);
      console.log(label + ': first frame at ' + g.firstFrameMs.toFixed(0) + ' ms');
      check(g.firstFrameMs <= 2000, label + ': the first frame comes within 2 s',
        g.firstFrameMs.toFixed(0) + ' ms');
      await agreeConsent(g);
      check(!(await consentShown(g)), label + ': the game plays on');
      await g.page.waitForTimeout(300);
      const told = warnings.filter((t) => /preferences/.test(t));
      check(told.length === 1 && said.test(told[0]), label + ': the console says so once',
        told.join(' | ') || 'nothing said');
      await context.close();
    }
    const context = await browser.newContext({ viewport: { width: 540, height: 960 },
      deviceScaleFactor: 2, hasTouch: true });
    let g = await openGame(context, base, '');
    await agreeConsent(g);
    // The vibration switch turned off, then the page reloaded 100 ms later: still off.
    await clickKey(g, 'Canvas/TopBar/MenuButton', 800);
    await closeInterstitial(g);
    const vibration = () => g.page.evaluate(() => window.slimetoys.prefs.get('VIBRATION', 1));
    check((await vibration()) === 1, 'vibration starts on');
    await clickKey(g, 'Canvas/Menu/Panel/VibrationSwitch', 0);
    await g.page.waitForFunction(() => window.slimetoys.prefs.get('VIBRATION', 1) === 0, null,
      { timeout: 10000 }).catch(() => {});
    await g.page.waitForTimeout(100);
    g = await openGame(context, base, '', g.page);
    check((await vibration()) === 0, 'switched off and reloaded 100 ms later: still off',
      await vibration());
    // IndexedDB's copy alone brings it back too (the journal gone, as when site data is
    // partly cleared).
    await g.page.waitForFunction(() => window.slimetoys.prefs.stored());
    await g.page.evaluate(() => window.localStorage.clear());
    g = await openGame(context, base, '', g.page);
    check((await vibration()) === 0 && !(await consentShown(g)),
      'without the journal, IndexedDB\'s copy keeps it', await vibration());
    // A sound unlocked by its video, the tab closed 100 ms later and opened again: unlocked.
    const rows = 'MixerCanvas/Panel/List/Content/';
    const rowState = async (k) => {
      const m = (await g.dump()).match(new RegExp('^\\s*Row_' + k + ' .*SoundContainer\\((\\w+)\\)', 'm'));
      return m ? m[1] : 'missing';
    };
    await clickKey(g, 'Canvas/TopBar/MenuButton', 800);
    await closeInterstitial(g);
    await clickKey(g, 'Canvas/Menu/Panel/SoundsButton', 800);
    check((await rowState(0)) === 'locked', 'the first sound starts locked');
    await clickKey(g, rows + 'Row_0/Lock');
    await g.page.waitForFunction(() => /Reward earned/.test(
      document.getElementById('host-RewardedVideo-text').textContent), null, { timeout: 60000 });
    await g.page.click('#host-RewardedVideo .close');
    await g.page.waitForFunction(() => window.slimetoys.prefs.get('SOUNDUNLOCKED0', 0) === 1, null,
      { timeout: 10000 }).catch(() => {});
    await g.page.waitForTimeout(100);
    await g.page.close();
    g = await openGame(context, base, '');
    await clickKey(g, 'Canvas/TopBar/MenuButton', 800);
    await closeInterstitial(g);
    await clickKey(g, 'Canvas/Menu/Panel/SoundsButton', 800);
    check((await rowState(0)) === 'unlocked', 'closed 100 ms after the unlock: still unlocked',
      await rowState(0));
    check(await g.page.evaluate(() => window.slimetoys.prefs.stored()),
      'and the copy in IndexedDB catches up');
    const errors = g.errors.filter((e) => !/favicon/.test(e));
    check(errors.length === 0, 'no page errors', errors.join('; '));
    await context.close();
  },

  // After one visit the page plays without its server: the slime is drawn and a press
  // squishes it.
  async offline(game, browserCtx) {
    await game.page.close();
    if (!check(!!serverBinary, 'the page server is given (--server)')) return;
    const server = await startPageServer(serverBinary, pageDir);
    const context = await browserCtx.browser.newContext({ viewport: { width: 540, height: 960 },
      deviceScaleFactor: 2, hasTouch: true });
    let stopped = false;
    try {
      const first = await openGame(context, server.base, '');
      await agreeConsent(first);
      const ready = await first.page.evaluate(() => navigator.serviceWorker.ready.then((r) =>
        new Promise((resolve) => {
          const w = r.active;
          if (w.state === 'activated') return resolve(w.state);
          w.addEventListener('statechange', () => { if (w.state === 'activated') resolve(w.state); });
        }))).catch((e) => String(e));
      check(ready === 'activated', 'the first visit installs the service worker', ready);
      await first.page.close();
      await server.stop();
      stopped = true;
      const page = await context.newPage();
      const failed = [];
      page.on('requestfailed', (r) => failed.push(r.url()));
      const g = await openGame(context, server.base, '', page);
      await g.page.waitForTimeout(800);
      check(!(await consentShown(g)), 'offline, the returning player\'s consent is kept');
      const shot = readPng(await g.page.screenshot({ path: path.join(outDir, 'offline.png') }));
      const slime = shot.pixel(canvasPoint(g, { x: 540, y: 1000 }));
      check(slime.r > 140 && slime.g < 90 && slime.b < 110, 'offline, the slime is drawn',
        JSON.stringify(slime));
      const touch = new Touch(g);
      await touch.start([{ id: 1, ...SLIME_A }]);
      for (let i = 1; i <= 8; i++) {
        await touch.move([{ id: 1, x: SLIME_A.x + 10 * i, y: SLIME_A.y - 8 * i }]);
        await g.page.waitForTimeout(30);
      }
      await g.page.waitForFunction(() => window.slimetoys.trace().some((e) => e.event === 'audio' &&
        e.action === 'play' && e.source.endsWith('/LoopSound')), null, { timeout: 20000 }).catch(() => {});
      const pressed = (await g.trace()).filter((e) => e.event === 'audio' && e.action === 'play' &&
        e.source.endsWith('/LoopSound'));
      check(pressed.length >= 1, 'offline, a press squishes the slime', pressed.length);
      await touch.end([1]);
      const errors = g.errors.filter((e) => !/favicon/.test(e));
      check(errors.length === 0, 'offline, no page errors', errors.join('; ') + ' ' + failed.join(', '));
    } finally {
      if (!stopped) await server.stop();
      await context.close();
    }
  },

  // Slow frames lower the drawing resolution, then the multisampling, never below one drawing
  // pixel per CSS pixel; with room again it climbs back. The page's frames are slowed here by
  // work added to each (the software renderer's own pace is what it is).
  async adaptive(game, browserCtx) {
    await game.page.close();
    const context = await browserCtx.browser.newContext({ viewport: { width: 412, height: 915 },
      deviceScaleFactor: 3, hasTouch: true });
    await context.addInitScript(() => {
      window.__burnMs = Number(window.sessionStorage.getItem('burnMs') || 0);
      const raf = window.requestAnimationFrame.bind(window);
      window.requestAnimationFrame = (cb) => raf((t) => {
        const until = performance.now() + window.__burnMs;
        while (performance.now() < until) { /* a slow phone's frame */ }
        cb(t);
      });
    });
    // A returning player (the consent accepted at the full ratio, where the test's points hold).
    const first = await openGame(context, browserCtx.base, '');
    await agreeConsent(first);
    await first.page.evaluate(() => window.sessionStorage.setItem('burnMs', '45'));
    const g = await openGame(context, browserCtx.base, '?adapt=1', first.page);
    const { page } = g;
    const drawing = () => page.evaluate(() => ({ ...window.slimetoys.page.drawing,
      width: document.getElementById('canvas').width }));
    const least = await page.waitForFunction(() => window.slimetoys.page.drawing.samples === 0,
      null, { timeout: 90000, polling: 200 }).then(() => drawing(), () => null);
    const steps = await page.evaluate(() => window.slimetoys.page.drawings);
    console.log('steps: ' + steps.map((d) => d.pixelRatio.toFixed(2) + '/' + d.samples + 'x').join(' '));
    check(steps[0].pixelRatio === 3 && steps[0].samples === 4, 'it starts at the full pixel ratio',
      JSON.stringify(steps[0]));
    const firstSampleDrop = steps.findIndex((d) => d.samples < 4);
    check(steps.length >= 3 && firstSampleDrop > 1 &&
      steps.slice(0, firstSampleDrop).every((d, i) => i === 0 || d.pixelRatio < steps[i - 1].pixelRatio) &&
      steps.slice(firstSampleDrop).every((d) => d.pixelRatio === 1),
    'slow frames lower the resolution first, then the multisampling', steps.length + ' steps');
    check(steps.every((d) => d.pixelRatio >= 1), 'never below pixel ratio 1');
    check(!!least && least.pixelRatio === 1 && least.width === 412,
      'at the last step the canvas has one drawing pixel per CSS pixel', JSON.stringify(least));
    await page.waitForTimeout(2000);
    check((await drawing()).width === 412, 'and it stays there while slow');
    // The slime is still drawn after the steps (an interstitial that came meanwhile closed).
    await closeInterstitial(g);
    const shot = readPng(await page.screenshot({ path: path.join(outDir, 'adaptive_low.png') }));
    const mid = shot.pixel({ x: 206, y: 430 }, 3);
    check(mid.r > 140 && mid.g < 90, 'the slime is drawn at the low resolution', JSON.stringify(mid));
    await page.evaluate(() => { window.__burnMs = 0; });
    const pace = await page.evaluate(() => new Promise((resolve) => {
      const t = [];
      const tick = (x) => { t.push(x); if (t.length < 40) requestAnimationFrame(tick); else resolve(t); };
      requestAnimationFrame(tick);
    })).then((t) => { const d = t.slice(1).map((x, i) => x - t[i]).sort((a, b) => a - b); return d[d.length >> 1]; });
    console.log('unslowed frames: median ' + pace.toFixed(1) + ' ms');
    // Headless Chromium draws in software: only where its frames come near 60 a second is
    // there room to climb.
    if (pace < 17.8) {
      const higher = await page.waitForFunction(() => window.slimetoys.page.drawing.samples > 0 ||
        window.slimetoys.page.drawing.pixelRatio > 1, null, { timeout: 30000, polling: 200 })
        .then(() => drawing(), () => null);
      check(!!higher, 'with room again it climbs back', JSON.stringify(higher));
    } else {
      console.log('skipped: the software renderer leaves no room to climb here');
    }
    const errors = g.errors.filter((e) => !/favicon/.test(e));
    check(errors.length === 0, 'no page errors', errors.join('; '));
    await context.close();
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
    // The mixer opened by the script, with no tap on the page: the game tells the page, and
    // the key covers the place the panel keeps for it, and nothing else.
    check(await linked.page.waitForSelector('#share-mix', { state: 'visible', timeout: 10000 })
      .then(() => true, () => false), 'the Share key shows with a mixer opened without a tap');
    const slot = await linked.page.evaluate(() => {
      const c = document.getElementById('canvas'), box = c.getBoundingClientRect();
      const s = box.width / c.width, r = window.slimetoys.rect('MixerCanvas/Panel/ShareSlot');
      const k = document.getElementById('share-mix').getBoundingClientRect();
      const left = box.left + r.x * s, top = box.top + (c.height - r.y - r.height) * s;
      return { dx: k.left - left, dy: k.top - top, dw: k.width - r.width * s,
        dh: k.height - r.height * s, w: k.width, h: k.height };
    });
    check([slot.dx, slot.dy, slot.dw, slot.dh].every((d) => Math.abs(d) < 1) &&
      slot.w >= 44 && slot.h >= 44, 'the Share key stands in its place in the panel',
    JSON.stringify(slot));
    await linked.page.close();

    // A link naming loops this player has not unlocked: no video is asked for at start.
    fs.writeFileSync(path.join(outDir, 'mix_locked.txt'),
      '0 click GDPR/Panel/OKButton\n2 click Canvas/TopBar/MenuButton\n' +
      '40 click Canvas/Menu/Panel/SoundsButton\n300 dump /dev/null\n');
    const locked = await openGame(browserCtx.context, browserCtx.base,
      '?mix=0-850-0-350&script=' + encodeURIComponent('/out/mix_locked.txt'));
    await locked.page.waitForFunction(() => window.slimetoys.page.done, null, { timeout: 120000 });
    const asked = (await locked.trace()).filter((e) => e.event === 'host' &&
      e.method === 'showVideo');
    check(asked.length === 0, 'a link with locked loops asks for no video',
      JSON.stringify(asked));
    await locked.page.close();
    // A player's page: the key shows once the mixer is open, and a tap makes the link.
    const { page } = game;
    check(!(await page.isVisible('#share-mix')), 'no Share key while the mixer is closed');
    // The page asks the game for no whole scene on the way.
    await page.evaluate(() => {
      const ccall = window.plainCcall = Module.ccall;
      window.dumpsAsked = 0;
      Module.ccall = function (name) {
        if (name === 'slimetoys_dump_text') window.dumpsAsked++;
        return ccall.apply(this, arguments);
      };
    });
    await clickKey(game, 'Canvas/TopBar/MenuButton', 800);
    await closeInterstitial(game);
    await clickKey(game, 'Canvas/Menu/Panel/SoundsButton', 900);
    check(await page.waitForSelector('#share-mix', { state: 'visible', timeout: 5000 })
      .then(() => true, () => false), 'the Share key shows with the mixer');
    await page.click('#share-mix');
    const shared = await page.evaluate(() => slimetoysPage.sharedLink || '');
    check(/[?&]mix=0-0-0-0-0-0-0-0(&|$)/.test(shared), 'a tap shares the link', shared);
    const dumps = await page.evaluate(() => window.dumpsAsked);
    // Closed again: the key goes with the panel.
    await clickKey(game, 'MixerCanvas/Panel/CloseButton', 900);
    check(await page.waitForSelector('#share-mix', { state: 'hidden', timeout: 5000 })
      .then(() => true, () => false), 'the Share key goes when the mixer closes');
    await page.evaluate(() => { Module.ccall = window.plainCcall; });
    check(dumps === 0, 'the page follows the mixer without dumping the scene', dumps + ' dumps');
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
    if (!['squish', 'prefs', 'errors', 'size', 'trace', 'overlays', 'served', 'storage', 'offline',
      'adaptive']
      .includes(which)) await agreeConsent(game);
    await cases[which](game, { context, base: server.base, browser });
    const errors = game.errors.filter((e) => !/favicon/.test(e));
    check(errors.length === 0, 'no page errors', errors.join('; '));
  } catch (e) {
    check(false, 'the case ran to its end', e.stack);
  } finally {
    await within(browser.close(), 30000);
    server.close();
  }
  console.log(failures === 0 ? 'web_test ' + which + ': passed' : 'web_test ' + which + ': ' +
    failures + ' failed (pictures and traces in ' + outDir + ')');
  process.exit(failures === 0 ? 0 : 1);
})();
