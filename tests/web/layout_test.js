#!/usr/bin/env node
// The game's screen on phones held either way, in the page as a visitor opens it: at 360x800,
// 390x844 and 412x915 CSS pixels and 844x390 and 915x412 turned, pixel ratio 3, touch, after
// the consent. On every screen (each toy, the picker, the menu, the mixer) every key a player
// needs is at least 44 CSS pixels across its smaller side, and the page puts nothing over its
// middle (the element there is the canvas: no banner, no card). Each screen is photographed
// into --out for a person to look at.
//
//   node layout_test.js --page build/web [--out DIR]
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { launchBrowser, servePage, openGame, clickKey, agreeConsent } = require('./page');

const args = process.argv.slice(2);
function opt(name, fallback) {
  const i = args.indexOf('--' + name);
  return i >= 0 ? args[i + 1] : fallback;
}
const pageDir = path.resolve(opt('page', 'build/web'));
const outDir = path.resolve(opt('out', fs.mkdtempSync(path.join(os.tmpdir(), 'slimetoys-layout-'))));
fs.mkdirSync(outDir, { recursive: true });

let failures = 0;
function check(ok, what, detail) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what + (detail !== undefined ? ' (' + detail + ')' : ''));
  if (!ok) failures++;
  return ok;
}

// The last one turned with a phone's landscape insets: the notch at the sides, the home bar.
const SHAPES = [[360, 800], [390, 844], [412, 915], [844, 390], [915, 412],
  [844, 390, { top: 0, bottom: 21, left: 47, right: 47 }]];
const FINGERTIP = 44;  // CSS pixels

const BAR = ['Canvas/TopBar/MenuButton', 'Canvas/TopBar/NextButton',
  'Canvas/TopBar/FullscreenButton', 'Canvas/BottomScroll/OpenButton'];
const BAND = 'SlimeToy/SlimeCanvas/SlimeScrollView';
const SLIME = [BAND + '/VolumeSlider', BAND + '/MarbleButton']
  .concat([0, 1, 2, 3, 4, 5].map((k) => BAND + '/Viewport/Content/SlimeButton' + k));
const CARDS = ['Slime', 'Bubbles', 'Wrap', 'Soap'].map((c) => 'Canvas/BottomScroll/Buttons/' + c);

// A full-screen ad the page may show when a panel opens is closed through its own key's
// handler: this test is about the game's keys, the ad cards have theirs.
async function closeAds(game) {
  await game.page.evaluate(() => {
    for (const id of ['host-Interstitial', 'host-FullScreenVideo', 'host-Message']) {
      const card = document.getElementById(id);
      if (!card || getComputedStyle(card).display === 'none') continue;
      const key = card.querySelector('.close, button');
      if (key) key.click();
    }
  });
  await game.page.waitForTimeout(300);
}

async function open(game, key) {
  const ok = await clickKey(game, key, 300);
  await closeAds(game);
  return ok;
}

// Every key of the list: its rectangle from the game, its size in CSS pixels, and the element
// the page has at its middle (all read in one go: the page's frames are slow in software).
async function checkKeys(game, shape, screen, keys) {
  // An interstitial asked for on opening may come a little later.
  await game.page.waitForTimeout(250);
  await closeAds(game);
  const found = await game.page.evaluate((paths) => {
    const c = document.getElementById('canvas'), box = c.getBoundingClientRect();
    const s = box.width / c.width;  // CSS pixels per canvas pixel
    return paths.map((p) => {
      const r = window.slimetoys.rect(p);
      if (!r) return { path: p };
      const x = box.left + (r.x + r.width / 2) * s, y = box.top + (c.height - r.y - r.height / 2) * s;
      const el = document.elementFromPoint(x, y);
      return { path: p, w: r.width * s, h: r.height * s, at: el ? (el.id || el.tagName) : 'nothing' };
    });
  }, keys);
  for (const k of found) {
    const what = shape + ' ' + screen + ': ' + k.path;
    if (!check(k.w !== undefined, what + ' is in the scene')) continue;
    check(Math.min(k.w, k.h) >= FINGERTIP - 0.01, what + ' takes a fingertip',
      k.w.toFixed(1) + 'x' + k.h.toFixed(1) + ' CSS px');
    check(k.at === 'canvas', what + ': the page leaves its middle to the canvas', 'there: ' + k.at);
  }
}

async function shot(game, name) {
  await game.page.waitForTimeout(200);
  await closeAds(game);
  await game.page.screenshot({ path: path.join(outDir, name + '.png') });
}

async function playShape(browser, base, [w, h, insets]) {
  const shape = w + 'x' + h + (insets ? '_insets' : '');
  const context = await browser.newContext({
    viewport: { width: w, height: h }, deviceScaleFactor: 3, hasTouch: true, isMobile: true,
  });
  try {
    const first = await context.newPage();
    if (insets)
      await (await context.newCDPSession(first)).send('Emulation.setSafeAreaInsetsOverride',
        { insets });
    const game = await openGame(context, base, '', first);
    await agreeConsent(game);
    await game.page.waitForTimeout(500);
    check(game.canvas.width === w * 3 && game.canvas.height === h * 3,
      shape + ': the canvas fills the screen at the pixel ratio',
      game.canvas.width + 'x' + game.canvas.height);

    await shot(game, shape + '_slime');
    await checkKeys(game, shape, 'the slime', BAR.concat(SLIME));

    await open(game, 'Canvas/BottomScroll/OpenButton');
    await shot(game, shape + '_picker');
    await checkKeys(game, shape, 'the picker', BAR.concat(CARDS, ['Canvas/BottomScroll/CloseButton']));
    for (const toy of ['Bubbles', 'Wrap', 'Soap']) {
      await open(game, 'Canvas/BottomScroll/Buttons/' + toy);
      await open(game, 'Canvas/BottomScroll/CloseButton');
      await shot(game, shape + '_' + toy.toLowerCase());
      const own = { Wrap: ['WrapBubbles/WrapCanvas/ResetButton'],
        Soap: ['SoapCutting/SoapCanvas/NewSoapButton'] };
      await checkKeys(game, shape, toy, BAR.concat(own[toy] || []));
      await open(game, 'Canvas/BottomScroll/OpenButton');
    }
    await open(game, 'Canvas/BottomScroll/Buttons/Slime');
    await open(game, 'Canvas/BottomScroll/CloseButton');

    await open(game, 'Canvas/TopBar/MenuButton');
    await shot(game, shape + '_menu');
    await checkKeys(game, shape, 'the menu', ['Canvas/Menu/Panel/ResumeButton',
      'Canvas/Menu/Panel/SoundsButton', 'Canvas/Menu/Panel/VibrationSwitch']);
    await open(game, 'Canvas/Menu/Panel/SoundsButton');
    await shot(game, shape + '_mixer');
    await checkKeys(game, shape, 'the mixer', ['MixerCanvas/Panel/CloseButton',
      'MixerCanvas/Panel/ClearButton', 'MixerCanvas/Panel/TimerButton',
      'MixerCanvas/Panel/List/Content/Row_0/Lock']);
    check(game.errors.length === 0, shape + ': no errors on the page', game.errors.join('; '));
  } finally {
    await context.close();
  }
}

(async () => {
  const server = await servePage(pageDir);
  const browser = await launchBrowser();
  try {
    const only = opt('only', '');
    for (const shape of SHAPES)
      if (!only || shape.slice(0, 2).join('x') === only) await playShape(browser, server.base, shape);
  } catch (e) {
    check(false, 'the run went through', e.stack || String(e));
  } finally {
    await browser.close();
    server.close();
  }
  console.log('pictures in ' + outDir);
  process.exit(failures ? 1 : 0);
})();
