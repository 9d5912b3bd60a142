'use strict';
// The page's time from taking a file to the drawn network (as the page itself shows it:
// from the file input's change to the frame after the drawing), for the 203-vertex cliques,
// in headless Chromium: the first file after the page opens (the module compiled in that
// run) and the median of the rounds after it.
// Usage: node bench.js PAGE GENERATOR [ROUNDS]
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { Browser, findChromium } = require('../tests/browser/devtools.js');

const [page, generator] = process.argv.slice(2, 4).map((p) => path.resolve(p));
const rounds = Number(process.argv[4] || process.env.VELK_BENCH_PAIRS || 11);
const chromium = findChromium();
if (!chromium) {
  console.log('the page: not measured, Chromium is not installed (Debian: chromium)');
  process.exit(0);
}

async function shownAfter(tab, file) {
  const { root } = await tab.send('DOM.getDocument');
  const { nodeId } = await tab.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#file' });
  await tab.send('DOM.setFileInputFiles', { nodeId, files: [file] });
  const end = Date.now() + 60000;
  for (;;) {
    const [stage, name, ms] = await tab.value(`[document.body.dataset.stage,
      document.getElementById('input-name').textContent,
      document.getElementById('progress').dataset.shownAfter]`);
    if (stage === 'done' && name === path.basename(file)) {
      return Number(ms);
    }
    if (stage === 'failed' || Date.now() > end) {
      throw new Error('the page did not show ' + file + ' (' + stage + ')');
    }
    await new Promise((resolve) => setTimeout(resolve, 2));
  }
}

async function main() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'velk-page-bench-'));
  const browser = Browser.launch(chromium, path.join(folder, 'profile'));
  try {
    const tab = await browser.newTab();
    await tab.send('Emulation.setDeviceMetricsOverride',
      { width: 1280, height: 1000, deviceScaleFactor: 1, mobile: false });
    console.log(`the page (${path.basename(page)}, headless Chromium): ms from taking the file ` +
      `to the drawn network; goal under 1000`);
    console.log(['input', 'vertices', 'first', 'median'].map((cell, i) =>
      cell[i === 0 ? 'padEnd' : 'padStart']([20, 9, 8, 8][i])).join(' '));
    for (const name of ['clique-of-dead-ends', 'dead-end-clique']) {
      await tab.open('file://' + page);
      const times = [];
      for (let round = 0; round <= rounds; ++round) {
        // A name of its own each round: the page takes a file chosen again as new.
        const file = path.join(folder, name + '-' + round + '.in');
        fs.writeFileSync(file, execFileSync(generator, [name], { maxBuffer: 1 << 28 }));
        times.push(await shownAfter(tab, file));
      }
      const vertices = await tab.value('document.querySelectorAll("#vertices .vertex").length');
      const median = times.slice(1).sort((a, b) => a - b)[Math.floor(rounds / 2)];
      console.log([name, vertices, times[0].toFixed(0), median.toFixed(0)].map((cell, i) =>
        String(cell)[i === 0 ? 'padEnd' : 'padStart']([20, 9, 8, 8][i])).join(' '));
    }
  } finally {
    await browser.close();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error.stack);
  process.exit(1);
});
