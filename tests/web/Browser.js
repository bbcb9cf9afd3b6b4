// Headless Chromium driven over the DevTools protocol, and the static server it loads the
// build from: everything stays on 127.0.0.1.
'use strict';
const {spawn} = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const WebSocket = require('ws');

const {serve} = require('../../web/serve.js');

class Page {
  constructor(ws) {
    this.ws = ws;
    this.nextId = 1;
    this.pending = new Map();
    this.console = [];     // every console line, in order
    this.exceptions = [];  // uncaught exceptions' texts
    this.listeners = [];
    ws.on('message', (data) => {
      const msg = JSON.parse(data);
      if (msg.id && this.pending.has(msg.id)) {
        const {resolve, reject, method} = this.pending.get(msg.id);
        this.pending.delete(msg.id);
        if (msg.error) reject(new Error(`${method}: ${msg.error.message}`));
        else resolve(msg.result);
        return;
      }
      if (msg.method === 'Runtime.consoleAPICalled') {
        const text = msg.params.args.map((a) => (a.value !== undefined ? String(a.value) : a.description || '')).join(' ');
        for (const line of text.split('\n')) this.console.push({type: msg.params.type, text: line});
      } else if (msg.method === 'Runtime.exceptionThrown') {
        const d = msg.params.exceptionDetails;
        this.exceptions.push((d.exception && d.exception.description) || d.text);
      }
      for (const l of this.listeners) l(msg);
    });
  }

  send(method, params = {}) {
    const id = this.nextId++;
    this.ws.send(JSON.stringify({id, method, params}));
    return new Promise((resolve, reject) => this.pending.set(id, {resolve, reject, method}));
  }

  async evaluate(expression) {
    const r = await this.send('Runtime.evaluate', {expression, returnByValue: true, awaitPromise: true});
    if (r.exceptionDetails) throw new Error(`evaluate ${expression}: ${r.exceptionDetails.text}`);
    return r.result.value;
  }

  // Polls `expression` until it is truthy; its value, or an error after `timeoutMs`.
  async waitFor(expression, timeoutMs, what) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const v = await this.evaluate(expression);
      if (v) return v;
      if (this.exceptions.length) throw new Error(`${what}: the page threw: ${this.exceptions[0]}`);
      if (Date.now() > end) throw new Error(`${what}: not within ${timeoutMs} ms`);
      await sleep(100);
    }
  }

  // Loads `url` with the console cleared; resolves once the load event fired.
  async load(url) {
    this.console = [];
    this.exceptions = [];
    const loaded = new Promise((resolve) => {
      const l = (msg) => {
        if (msg.method === 'Page.loadEventFired') {
          this.listeners = this.listeners.filter((x) => x !== l);
          resolve();
        }
      };
      this.listeners.push(l);
    });
    await this.send('Page.navigate', {url});
    await loaded;
  }

  // The game's trace lines so far, parsed.
  trace() {
    return this.console.filter((l) => l.text.startsWith('{"f":')).map((l) => JSON.parse(l.text));
  }
  traceText() {
    return this.console.filter((l) => l.text.startsWith('{"f":')).map((l) => l.text);
  }

  async screenshot(file) {
    const r = await this.send('Page.captureScreenshot', {format: 'png'});
    const png = Buffer.from(r.data, 'base64');
    if (file) fs.writeFileSync(file, png);
    return decodePng(png);
  }

  // A finger down and up at (x, y), page pixels.
  async tap(x, y) {
    await this.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [{x, y, id: 1, radiusX: 4, radiusY: 4, force: 1}]});
    await sleep(60);
    await this.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  }

  // A finger from (x0, y0) to (x1, y1) in page pixels, in `steps` moves over `ms`.
  async swipe(x0, y0, x1, y1, steps = 8, ms = 150) {
    const point = (x, y) => [{x, y, id: 1, radiusX: 4, radiusY: 4, force: 1}];
    await this.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: point(x0, y0)});
    for (let i = 1; i <= steps; ++i) {
      await sleep(ms / steps);
      const t = i / steps;
      await this.send('Input.dispatchTouchEvent', {type: 'touchMove', touchPoints: point(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t)});
    }
    await this.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  }
}

// Starts headless Chromium on a fresh profile; resolves to {page, close}.
// `gestureForAudio`: the browser's own rule, sound only after a touch (else sound at once).
async function launch({width = 360, height = 640, scale = 2, gestureForAudio = false} = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'shunt-chromium-'));
  const args = ['--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                '--remote-debugging-port=0', `--user-data-dir=${profile}`, '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                gestureForAudio ? '--autoplay-policy=document-user-activation-required'
                                : '--autoplay-policy=no-user-gesture-required',
                '--disable-background-timer-throttling',
                '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows', 'about:blank'];
  const proc = spawn(process.env.SHUNT_CHROMIUM || 'chromium', args, {stdio: ['ignore', 'ignore', 'pipe']});
  const browserWs = await new Promise((resolve, reject) => {
    let err = '';
    const timer = setTimeout(() => reject(new Error('chromium did not start: ' + err.slice(-400))), 30000);
    proc.stderr.on('data', (d) => {
      err += d;
      const m = /DevTools listening on (ws:\/\/\S+)/.exec(err);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    });
    proc.on('exit', (code) => reject(new Error(`chromium exited (${code}): ${err.slice(-400)}`)));
  });
  const port = new URL(browserWs).port;
  const list = await new Promise((resolve, reject) => {
    http.get(`http://127.0.0.1:${port}/json/list`, (res) => {
      let body = '';
      res.on('data', (d) => (body += d));
      res.on('end', () => resolve(JSON.parse(body)));
    }).on('error', reject);
  });
  const target = list.find((t) => t.type === 'page');
  const ws = new WebSocket(target.webSocketDebuggerUrl, {perMessageDeflate: false, maxPayload: 256 * 1024 * 1024});
  await new Promise((resolve, reject) => {
    ws.on('open', resolve);
    ws.on('error', reject);
  });
  const page = new Page(ws);
  await page.send('Runtime.enable');
  await page.send('Page.enable');
  // A phone: the window stays at least 500 px wide under remote debugging otherwise.
  await page.send('Emulation.setDeviceMetricsOverride', {width, height, deviceScaleFactor: scale, mobile: true});
  await page.send('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 5});
  const close = async () => {
    try { ws.close(); } catch (e) {}
    proc.kill('SIGTERM');
    await new Promise((resolve) => {
      if (proc.exitCode !== null) resolve();
      else proc.on('exit', resolve);
      setTimeout(resolve, 5000);
    });
    // Chromium's helpers may still be writing as it goes: a few tries.
    await sleep(300);  // its helper processes finish writing the profile
    try {
      fs.rmSync(profile, {recursive: true, force: true, maxRetries: 10, retryDelay: 200});
    } catch (e) {
      console.warn(`could not remove ${profile}: ${e.message}`);
    }
  };
  return {page, close};
}

// RGBA rows of an 8-bit RGB or RGBA PNG (what Chromium writes).
function decodePng(buf) {
  let pos = 8, width = 0, height = 0, type = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const kind = buf.toString('latin1', pos + 4, pos + 8);
    const body = buf.subarray(pos + 8, pos + 8 + len);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || (body[9] !== 2 && body[9] !== 6) || body[12] !== 0) throw new Error('unexpected PNG format');
      type = body[9];
    } else if (kind === 'IDAT') {
      idat.push(body);
    }
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const bpp = type === 6 ? 4 : 3, stride = width * bpp;
  const out = Buffer.alloc(width * height * 4);
  let prev = Buffer.alloc(stride), at = 0;
  for (let y = 0; y < height; ++y) {
    const filter = raw[at++];
    const line = Buffer.from(raw.subarray(at, at + stride));
    at += stride;
    for (let i = 0; i < stride; ++i) {
      const a = i >= bpp ? line[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      let p = 0;
      if (filter === 1) p = a;
      else if (filter === 2) p = b;
      else if (filter === 3) p = (a + b) >> 1;
      else if (filter === 4) {
        const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + p) & 255;
    }
    for (let x = 0; x < width; ++x) {
      out[(y * width + x) * 4] = line[x * bpp];
      out[(y * width + x) * 4 + 1] = line[x * bpp + 1];
      out[(y * width + x) * 4 + 2] = line[x * bpp + 2];
      out[(y * width + x) * 4 + 3] = bpp === 4 ? line[x * bpp + 3] : 255;
    }
    prev = line;
  }
  return {width, height, rgba: out};
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

module.exports = {serve, launch, decodePng, sleep};
