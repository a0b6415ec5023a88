#!/usr/bin/env node
// Measures the browser build as a visitor meets it: the download (each file compressed as a
// server would send it), the time to the first frame in headless Chromium, and the soft-body
// frame in the page (bench.html) next to the same benchmark built natively, in alternating
// rounds.
//
//   node measure.js --page build/web [--native-bench build/release/bench/bench_slime_bench]
//                   [--loads 5] [--rounds 2] [--filter REGEX]
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { execFileSync } = require('child_process');
const { launchBrowser, servePage, openGame } = require('./page');

const args = process.argv.slice(2);
const opt = (n, d) => { const i = args.indexOf('--' + n); return i >= 0 ? args[i + 1] : d; };
const pageDir = path.resolve(opt('page', 'build/web'));
const nativeBench = opt('native-bench', '') && path.resolve(opt('native-bench'));
const loads = +opt('loads', 5), rounds = +opt('rounds', 2);
const filter = opt('filter', 'BM_Jellyfier/vertices:(10000|40000)/');

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

// The ns_per_vertex column of Google Benchmark's console table, by case, in ns.
function nsPerVertex(text) {
  const out = {};
  const unit = { n: 1, u: 1e3, m: 1e6, '': 1e9 };
  for (const line of text.replace(/\x1b\[[0-9;]*m/g, '').split('\n')) {
    const m = line.match(/^(BM_\S+)\s+[\d.]+ \w+\s+[\d.]+ \w+\s+\d+\s+(?:ns_per_vertex=)?([\d.]+)([num]?)s\b/);
    if (m) out[m[1]] = +m[2] * unit[m[3]];
  }
  return out;
}

(async () => {
  // As the page's server sends each file to a browser that takes brotli: its .br copy.
  console.log('download (brotli as served / as built):');
  let total = 0;
  for (const f of ['index.html', 'slimetoys.js', 'slimetoys.wasm', 'slimetoys.data',
    'slimetoys_worker.js', 'slimetoys_worker.wasm', 'icon_192.png', 'manifest_en.webmanifest',
    'sw.js', 'slimetoys_cjk.ttf']) {
    const raw = fs.readFileSync(path.join(pageDir, f));
    const br = fs.existsSync(path.join(pageDir, f + '.br')) ?
      fs.statSync(path.join(pageDir, f + '.br')).size : zlib.brotliCompressSync(raw).length;
    if (f !== 'slimetoys_cjk.ttf') total += br;
    console.log(`  ${f.padEnd(24)} ${(br / 1e6).toFixed(3)} MB / ${(raw.length / 1e6).toFixed(3)} MB`);
  }
  console.log(`  an English first visit  ${(total / 1e6).toFixed(3)} MB (a Chinese one adds the letters)`);

  const server = await servePage(pageDir);
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 540, height: 960 },
    deviceScaleFactor: 2, hasTouch: true });
  const first = [];
  for (let i = 0; i < loads; i++) {
    const g = await openGame(context, server.base, '');
    first.push(g.firstFrameMs);
    await g.page.close();
  }
  console.log(`first frame after navigation: median ${median(first).toFixed(0)} ms of ${loads} ` +
    `loads (${first.map((v) => v.toFixed(0)).join(', ')} ms)`);

  // The soft body's bits for the determinism test's script, as each build prints them.
  const bitsOf = (text) => (text.match(/soft-body bits: [^\n]*/) || ['(none printed)'])[0];
  const bits = {};
  const runs = [];
  for (let r = 0; r < rounds; r++) {
    let native = null;
    if (nativeBench) {
      const out = execFileSync(nativeBench, ['--benchmark_filter=' + filter,
        '--benchmark_color=false'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
      native = nsPerVertex(out);
      bits.native = bitsOf(out);
    }
    const inBrowser = async (extra) => {
      const page = await context.newPage();
      await page.goto(server.base + 'bench.html?filter=' + encodeURIComponent(filter) + extra);
      await page.waitForFunction(() => window.benchDone, null, { timeout: 300000 });
      const text = await page.textContent('#out');
      const ns = nsPerVertex(text);
      bits[extra ? 'page without SIMD' : 'page'] = bitsOf(text);
      await page.close();
      return ns;
    };
    const inPage = await inBrowser('');
    const scalar = await inBrowser('&scalar=1');
    runs.push({ native, inPage, scalar });
  }
  console.log('soft-body frame, ns per vertex, per round: page (wasm SIMD) / native = ratio; ' +
    'page without SIMD');
  for (const name of Object.keys(runs[0].inPage)) {
    const cells = runs.map((r) => {
      const p = r.inPage[name], n = r.native && r.native[name], q = r.scalar[name];
      return (n ? `${p.toFixed(1)} / ${n.toFixed(1)} = ${(p / n).toFixed(2)}x` : p.toFixed(1)) +
        `; ${q.toFixed(1)}`;
    });
    console.log(`  ${name.padEnd(38)} ${cells.join('   |   ')}`);
  }
  for (const [build, b] of Object.entries(bits)) console.log(`  ${build.padEnd(18)} ${b}`);
  const same = new Set(Object.values(bits)).size === 1;
  console.log(same ? 'soft body: the same bits in every build' :
    'soft body: THE BUILDS DIFFER (see tests/slime/jelly_determinism_test.cpp)');
  await browser.close();
  server.close();
})().catch((e) => { console.error(e); process.exit(1); });
