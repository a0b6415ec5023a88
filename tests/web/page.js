// What the browser tests share: the page served on the loopback address, headless Chromium,
// the game opened in a tab, fingers over the DevTools protocol, and screenshots read back.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');
const { chromium } = require('playwright-core');

// Chromium from $SLIMETOYS_CHROMIUM, else the first of the usual names on PATH.
function findChromium() {
  if (process.env.SLIMETOYS_CHROMIUM) return process.env.SLIMETOYS_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter))
    for (const name of ['chromium', 'chromium-browser', 'google-chrome'])
      if (dir && fs.existsSync(path.join(dir, name))) return path.join(dir, name);
  throw new Error('no Chromium found on PATH (or set SLIMETOYS_CHROMIUM)');
}

async function launchBrowser() {
  return chromium.launch({
    executablePath: findChromium(),
    headless: true,
    // No calls home: this machine's network is closed, and a test must not depend on it.
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run', '--disable-quic'],
  });
}

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.txt': 'text/plain; charset=utf-8',
};

// Serves `root` at / and each extra folder at its prefix ('/tests/': dir), on 127.0.0.1 at a
// free port. Only files inside those folders are served.
function servePage(root, extra = {}) {
  const mounts = Object.entries(extra).concat([['/', root]]);
  const server = http.createServer((req, res) => {
    const url = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    for (const [prefix, dir] of mounts) {
      if (!url.startsWith(prefix)) continue;
      const rel = url.slice(prefix.length) || 'index.html';
      const file = path.resolve(dir, rel);
      if (!file.startsWith(path.resolve(dir) + path.sep)) break;
      fs.readFile(file, (err, data) => {
        if (err) {
          res.writeHead(404);
          res.end();
          return;
        }
        res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
          'Cache-Control': 'no-store' });
        res.end(data);
      });
      return;
    }
    res.writeHead(404);
    res.end();
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    base: 'http://127.0.0.1:' + server.address().port + '/',
    close: () => server.close(),
  })));
}

// The page's own server (slimetoys-page-server) on a free loopback port; stop() ends it.
function startPageServer(binary, root) {
  const { spawn } = require('child_process');
  const child = spawn(binary, ['--root', root, '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => { child.kill(); reject(new Error('the page server did not start')); }, 10000);
    child.on('exit', (code) => reject(new Error('the page server ended: ' + code)));
    child.stdout.on('data', (d) => {
      out += d;
      const m = /at (http:\/\/127\.0\.0\.1:\d+\/)/.exec(out);
      if (!m) return;
      clearTimeout(timer);
      resolve({ base: m[1], stop: () => new Promise((r) => {
        if (child.exitCode !== null) return r();
        child.removeAllListeners('exit');
        child.on('exit', () => r());
        child.kill('SIGTERM');
      }) });
    });
  });
}

// Opens the game (in `reuse` when given: a reload) and waits for its first frame.
async function openGame(context, base, query, reuse) {
  const page = reuse || await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  const started = Date.now();
  // The page draws at the full pixel ratio, so that the tests' canvas points hold, unless the
  // query says otherwise (the adaptive case's adapt=1).
  let q = query || '';
  if (!/[?&]adapt=/.test(q)) q += (q.includes('?') ? '&' : '?') + 'adapt=0';
  await page.goto(base + q);
  await page.waitForFunction(() => window.slimetoys &&
    (window.slimetoys.page.firstFrameMs || window.slimetoys.page.fatal), null, { timeout: 180000 });
  const fatal = await page.evaluate(() => window.slimetoys.page.fatal);
  if (fatal) throw new Error('the page stopped: ' + fatal);
  const canvas = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return { width: c.width, height: c.height, left: r.left, top: r.top, cssWidth: r.width };
  });
  return {
    page, errors, canvas,
    firstFrameMs: await page.evaluate(() => window.slimetoys.page.firstFrameMs),
    loadMs: Date.now() - started,
    trace: () => page.evaluate(() => window.slimetoys.trace()),
    dump: () => page.evaluate(() => window.slimetoys.dump()),
  };
}

// A point of the canvas (pixels, origin bottom left, as scripts give them) in the page's CSS
// pixels, and so in screenshot pixels divided by the device scale.
function canvasPoint(game, p) {
  const c = game.canvas, s = c.cssWidth / c.width;
  return { x: c.left + p.x * s, y: c.top + (c.height - p.y) * s };
}

// Clicks the interface key at PATH (as a script names it) with the mouse, as a player would;
// false when it is not in the scene.
async function clickKey(game, keyPath, settleMs = 400) {
  const rect = () => game.page.evaluate((n) => window.slimetoys.rect(n), keyPath);
  let r = await rect();
  if (!r) return false;
  // A key on a panel still sliding in is clicked where it comes to rest.
  for (let t = 0; t < 50; t++) {
    await game.page.waitForTimeout(150);
    const again = await rect();
    if (!again || JSON.stringify(again) === JSON.stringify(r)) break;
    r = again;
  }
  const p = canvasPoint(game, { x: r.x + r.width / 2, y: r.y + r.height / 2 });
  await game.page.mouse.click(p.x, p.y);
  await game.page.waitForTimeout(settleMs);
  return true;
}

// Closes the page host's interstitial with its close key when one covers the game, as a player
// does; true when there was one.
async function closeInterstitial(game) {
  if (!(await game.page.isVisible('#host-Interstitial'))) return false;
  await game.page.click('#host-Interstitial .close');
  await game.page.waitForTimeout(300);
  return true;
}

// Whether the consent panel is up (it is until a player accepts it once).
async function consentShown(game) {
  return /^GDPR active/m.test(await game.dump());
}

// Accepts the consent panel, as a player on a first visit does, when it is shown.
async function agreeConsent(game) {
  if (!(await consentShown(game))) return false;
  await clickKey(game, 'GDPR/Panel/OKButton', 0);
  // Frames in headless Chromium are slow (software drawing): give the panel time to close.
  for (let t = 0; t < 100 && (await consentShown(game)); t++) await game.page.waitForTimeout(100);
  if (await consentShown(game)) throw new Error('the consent panel stays after its OK key');
  return true;
}

// Fingers through the DevTools protocol's touch events, points in canvas pixels.
class Touch {
  constructor(game) {
    this.game = game;
    this.down = new Map();
    this.session = game.page.context().newCDPSession(game.page);
  }
  async send(type) {
    const touchPoints = [...this.down.entries()].map(([id, p]) => {
      const q = canvasPoint(this.game, p);
      return { x: q.x, y: q.y, id, radiusX: 8, radiusY: 8, force: 1 };
    });
    await (await this.session).send('Input.dispatchTouchEvent', { type, touchPoints });
  }
  async start(points) {
    for (const p of points) this.down.set(p.id, { x: p.x, y: p.y });
    await this.send('touchStart');
  }
  async move(points) {
    for (const p of points) this.down.set(p.id, { x: p.x, y: p.y });
    await this.send('touchMove');
  }
  async end(ids) {
    for (const id of ids) this.down.delete(id);
    // The protocol sends the fingers that stay; none left ends the touch.
    await this.send(this.down.size ? 'touchMove' : 'touchEnd');
  }
}

// An 8-bit RGB or RGBA PNG (as Chromium writes them) as pixels.
function readPng(buf) {
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos), type = buf.toString('ascii', pos + 4, pos + 8);
    const body = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('readPng: only 8-bit, not interlaced');
      channels = { 2: 3, 6: 4 }[body[9]];
      if (!channels) throw new Error('readPng: colour type ' + body[9]);
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels, px = Buffer.alloc(width * height * channels);
  for (let y = 0; y < height; y++) {
    const f = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? px[y * stride + x - channels] : 0;
      const b = y > 0 ? px[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? px[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (f === 1) v += a;
      else if (f === 2) v += b;
      else if (f === 3) v += (a + b) >> 1;
      else if (f === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      px[y * stride + x] = v & 255;
    }
  }
  // Points are in CSS pixels; a screenshot has the device's pixels.
  return {
    width, height,
    pixel(p, scale = 2) {
      const x = Math.round(p.x * scale), y = Math.round(p.y * scale), i = (y * width + x) * channels;
      return { r: px[i], g: px[i + 1], b: px[i + 2] };
    },
    // Largest channel difference to `other` over a box of half size `half` (device pixels)
    // around the CSS point p.
    diffBox(other, p, half, scale = 2) {
      let most = 0;
      const cx = Math.round(p.x * scale), cy = Math.round(p.y * scale);
      for (let y = Math.max(0, cy - half); y < Math.min(height, cy + half); y++)
        for (let x = Math.max(0, cx - half); x < Math.min(width, cx + half); x++)
          for (let k = 0; k < 3; k++) {
            const i = (y * width + x) * channels + k;
            most = Math.max(most, Math.abs(px[i] - other.raw[i]));
          }
      return most;
    },
    raw: px,
  };
}

module.exports = { launchBrowser, servePage, startPageServer, openGame, Touch, canvasPoint, readPng, findChromium,
  clickKey, closeInterstitial, consentShown, agreeConsent };
