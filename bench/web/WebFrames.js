// The browser build's figures: load to first frame, the download (gzip), and frame times on
// SwiftShader with the built-in player at a phone's 360 x 640 page (720 x 1280 pixels).
// Usage: node bench/web/WebFrames.js BUILD_WEB_DIR [SECONDS]
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const {launch} = require('../../tests/web/Browser.js');
const {serve} = require('../../web/serve.js');

(async () => {
  const [dir, seconds = '20'] = process.argv.slice(2);
  if (!dir) {
    console.error('usage: node bench/web/WebFrames.js BUILD_WEB_DIR [SECONDS]');
    process.exit(2);
  }
  const sizes = {};
  for (const f of ['shunt.js', 'shunt.wasm', 'shunt.data', 'index.html', 'sw.js']) {
    const body = fs.readFileSync(path.join(dir, f));
    sizes[f] = {bytes: body.length, gzip: zlib.gzipSync(body, {level: 9}).length};
  }
  const {server, url} = await serve(dir);
  const loads = [];
  let stats = null;
  for (let i = 0; i < 3; ++i) {
    const {page, close} = await launch();
    try {
      const last = i === 2;
      await page.load(url + `?nosw=1&seed=3&autoplay=1` + (last ? `&fixed=1&stats=1&seconds=${seconds}` : ''));
      const ready = await page.waitFor('window.shuntReady', 60000, 'first frame');
      loads.push(ready.firstFrameMs);
      if (last) {
        await page.waitFor('window.shuntDone', 600000, 'the run');
        const line = page.console.find((l) => l.text.startsWith('{"frames":'));
        stats = line ? JSON.parse(line.text) : null;
      }
    } finally {
      await close();
    }
  }
  server.close();
  loads.sort((a, b) => a - b);
  console.log(JSON.stringify({sizes, first_frame_ms: loads.map((x) => Math.round(x)), first_frame_ms_median: Math.round(loads[1]), stats}));
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
