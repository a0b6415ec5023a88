#!/usr/bin/env node
// The soft-body benchmark page of two builds side by side in headless Chromium, in alternating
// rounds (before / after a change): each page's Google Benchmark table and its soft-body bits.
//
//   node bench_ab.js DIR_A DIR_B [--filter REGEX] [--rounds N]
'use strict';
const { launchBrowser, servePage } = require('./page');

const args = process.argv.slice(2);
const opt = (n, d) => { const i = args.indexOf('--' + n); return i >= 0 ? args[i + 1] : d; };
const dirs = args.filter((a, i) => !a.startsWith('--') && !(i > 0 && args[i - 1].startsWith('--')));
const filter = opt('filter', 'BM_(Jellyfier|Plain)/vertices:(40000|160000)/');
const rounds = +opt('rounds', 2);

(async () => {
  const servers = await Promise.all(dirs.map((d) => servePage(d)));
  const browser = await launchBrowser();
  const context = await browser.newContext();
  for (let r = 0; r < rounds; r++) {
    const order = r % 2 ? [...servers.keys()].reverse() : [...servers.keys()];
    for (const i of order) {
      const page = await context.newPage();
      await page.goto(servers[i].base + 'bench.html?filter=' + encodeURIComponent(filter));
      await page.waitForFunction(() => window.benchDone, null, { timeout: 600000 });
      const text = (await page.textContent('#out')).replace(/\x1b\[[0-9;]*m/g, '');
      await page.close();
      console.log(`== round ${r + 1}, ${dirs[i]}`);
      for (const line of text.split('\n'))
        if (/^BM_|soft-body bits/.test(line)) console.log('  ' + line.replace(/\s+/g, ' '));
    }
  }
  await browser.close();
  servers.forEach((s) => s.close());
})().catch((e) => { console.error(e); process.exit(1); });
