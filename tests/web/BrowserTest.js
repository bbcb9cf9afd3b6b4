// The browser build in headless Chromium: the page loads and draws the menu and a game, a real
// touch swipe moves the piece, the best score survives a reload, and a fixed-step run plays
// the same game as the native headless build.
// Usage: node tests/web/BrowserTest.js BUILD_WEB_DIR NATIVE_SHUNT [SHOTS_DIR]
'use strict';
const assert = require('assert');
const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {launch, sleep} = require('./Browser.js');
const {serve} = require('../../web/serve.js');

const [buildDir, nativeShunt, shotsDir] = process.argv.slice(2);
if (!buildDir || !nativeShunt) {
  console.error('usage: node tests/web/BrowserTest.js BUILD_WEB_DIR NATIVE_SHUNT [SHOTS_DIR]');
  process.exit(2);
}
const shot = (name) => (shotsDir ? path.join(shotsDir, name) : null);
// The page's own start-up is measured by the page; these only bound a hung one.
const kReadyMs = 60000;

// Distinct colours, and how much of a middle band differs from the top-left corner's colour.
function look(image) {
  const colours = new Set();
  const {width, height, rgba} = image;
  for (let i = 0; i < rgba.length; i += 4) colours.add(rgba.readUInt32BE(i));
  const bg = rgba.readUInt32BE(0);
  let differ = 0, total = 0;
  for (let y = Math.floor(height * 0.4); y < Math.floor(height * 0.65); ++y)
    for (let x = Math.floor(width * 0.1); x < Math.floor(width * 0.9); ++x) {
      ++total;
      if (rgba.readUInt32BE((y * width + x) * 4) !== bg) ++differ;
    }
  return {colours: colours.size, boardShare: differ / total};
}

// The page's errors: the console's, the game's own error lines (which go out as warnings, a
// shader that does not compile among them), and uncaught exceptions.
function pageErrors(page) {
  return page.console
    .filter((l) => l.type === 'error' || l.text.includes('] [error] '))
    .map((l) => l.text)
    .concat(page.exceptions);
}

async function waitForTrace(page, pred, timeoutMs, what) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const hit = page.trace().find(pred);
    if (hit) return hit;
    if (page.exceptions.length) throw new Error(`${what}: the page threw: ${page.exceptions[0]}`);
    if (Date.now() > end) {
      // What the page did last says where it stopped.
      const last = page.trace().slice(-6).map((e) => JSON.stringify(e)).join(' ');
      throw new Error(`${what}: not in the trace within ${timeoutMs} ms; the trace ended with ${last || 'nothing'}`);
    }
    await sleep(100);
  }
}

const tests = [];
const test = (name, fn, browser = {}) => tests.push({name, fn, browser});

test('the menu draws at the phone\'s pixel ratio', async (page, url) => {
  await page.load(url + '?nosw=1&trace=1&seed=3');
  const ready = await page.waitFor('window.shuntReady', kReadyMs, 'first frame');
  console.log(`  first frame ${ready.firstFrameMs.toFixed(0)} ms after the page began loading (${ready.renderer})`);
  await waitForTrace(page, (e) => e.ev === 'scene' && e.path === 'Scenes/MainMenu', 5000, 'menu scene');
  const size = await page.evaluate('[document.getElementById("canvas").width, document.getElementById("canvas").height]');
  assert.deepStrictEqual(size, [720, 1280], 'a 360 x 640 page at ratio 2 draws 720 x 1280 pixels');
  // A first start shows how to play; a tap on CLOSE (canvas 360, 190 from the bottom) shuts it.
  if (page.trace().some((e) => e.ev === 'panel' && e.name === 'help' && e.open)) {
    await sleep(500);
    await page.screenshot(shot('help.png'));
    await page.tap(180, 545);
    await waitForTrace(page, (e) => e.ev === 'panel' && e.name === 'help' && !e.open, 5000, 'the help closed by a tap');
  }
  await sleep(1500);  // the board rises in
  const l = look(await page.screenshot(shot('menu.png')));
  console.log(`  menu: ${l.colours} colours, ${(100 * l.boardShare).toFixed(0)} % of the middle drawn`);
  assert.ok(l.colours >= 40, `the menu shows ${l.colours} colours`);
  assert.ok(l.boardShare > 0.3, 'the board fills the middle of the menu');
  assert.deepStrictEqual(pageErrors(page), []);
  // The page's fonts are cut down: every character the menu and its panels write is in them.
  assert.deepStrictEqual(page.console.filter((l) => l.text.includes('no glyph')).map((l) => l.text), []);
  const scroll = await page.evaluate('[document.scrollingElement.scrollHeight, window.innerHeight]');
  assert.ok(scroll[0] <= scroll[1], 'nothing to scroll');
});

test('a game is played and drawn', async (page, url) => {
  await page.load(url + '?nosw=1&trace=1&seed=3&autoplay=1');
  await page.waitFor('window.shuntReady', kReadyMs, 'first frame');
  // The menu's own demo moves the piece too: the game's moves come after the scene change.
  await waitForTrace(page, (e) => e.ev === 'scene' && e.path === 'Scenes/Play', 30000, 'the play scene');
  await waitForTrace(page, (e) => e.ev === 'countdown' && e.text === 'GO', 30000, 'the countdown');
  const from = page.trace().length;
  for (let i = 0; i < 100 && !page.trace().slice(from).some((e) => e.ev === 'move'); ++i) await sleep(100);
  assert.ok(page.trace().slice(from).some((e) => e.ev === 'move'), 'the built-in player moved in the game');
  await sleep(700);
  const l = look(await page.screenshot(shot('game.png')));
  console.log(`  game: ${l.colours} colours, ${(100 * l.boardShare).toFixed(0)} % of the middle drawn`);
  assert.ok(l.colours >= 40, `the game shows ${l.colours} colours`);
  assert.ok(l.boardShare > 0.3, 'the board fills the middle of the game');
  assert.ok(page.trace().some((e) => e.ev === 'board'), 'the board was laid out');
  assert.deepStrictEqual(pageErrors(page), []);
});

test('a touch swipe moves the piece', async (page, url) => {
  await page.load(url + '?nosw=1&trace=1&seed=4&scene=Scenes%2FPlay');
  await page.waitFor('window.shuntReady', kReadyMs, 'first frame');
  await waitForTrace(page, (e) => e.ev === 'countdown' && e.text === 'GO', 30000, 'the countdown');
  await sleep(300);
  // Swipes from the middle, each diagonal in turn, until one moves the piece.
  const [cx, cy, d] = [180, 380, 70];
  const swipes = [[d, -d], [-d, -d], [d, d], [-d, d]];
  let moved = null;
  for (let round = 0; round < 3 && !moved; ++round)
    for (const [dx, dy] of swipes) {
      const before = page.trace().length;
      await page.swipe(cx, cy, cx + dx, cy + dy);
      await sleep(800);
      const after = page.trace().slice(before);
      const swipe = after.find((e) => e.ev === 'swipe');
      if (swipe && swipe.result === 'moved') {
        moved = {swipe, move: after.find((e) => e.ev === 'move')};
        break;
      }
    }
  assert.ok(moved, 'no swipe reached the board as a move: ' + JSON.stringify(page.trace().filter((e) => e.ev === 'swipe')));
  assert.ok(moved.move && moved.move.from !== moved.move.to, 'the piece went somewhere: ' + JSON.stringify(moved.move));
  console.log(`  swipe ${moved.swipe.dir}: the piece moved from cell ${moved.move.from} to ${moved.move.to}`);
  await page.screenshot(shot('swiped.png'));
  assert.deepStrictEqual(pageErrors(page), []);
});

// Started the way a phone starts it: no sound before the first touch, sound after it.
test('sound starts with the first touch', async (page, url) => {
  await page.load(url + '?nosw=1&trace=1&seed=3');
  await page.waitFor('window.shuntReady', kReadyMs, 'first frame');
  await waitForTrace(page, (e) => e.ev === 'sound', 5000, 'a sound asked for');
  assert.strictEqual(await page.evaluate('Module.shuntAudio.ctx.state'), 'suspended', 'silent before a touch');
  await page.tap(180, 40);  // the top of the canvas: no button there
  await page.waitFor('Module.shuntAudio.ctx.state === "running"', 5000, 'sound after the touch');
  const playing = await page.evaluate('[...Module.shuntAudio.sources.values()].filter((s) => s.node).length');
  assert.ok(playing > 0, 'a source is playing');
  assert.ok(await page.evaluate('Module.shuntAudio.buffers.length') > 3, 'the clips were made');
}, {gestureForAudio: true});

// Its own server, stopped once the game is kept: the reload can only come from the kept copy.
test('once loaded it installs as an app and starts offline', async (page) => {
  const own = await serve(buildDir);
  let stopped = false;
  try {
    await page.load(own.url + '?trace=1&seed=3');
    await page.waitFor('window.shuntReady', kReadyMs, 'first frame');
    const manifest = await page.evaluate(
        'fetch(document.querySelector("link[rel=manifest]").href).then((r) => r.json())');
    assert.strictEqual(manifest.display, 'fullscreen');
    assert.strictEqual(manifest.orientation, 'portrait');
    assert.ok(manifest.icons.length > 0 && manifest.start_url, 'the manifest names an icon and a start');
    await page.waitFor('navigator.serviceWorker.ready.then((r) => !!r.active)', 20000, 'the service worker');
    await page.waitFor('caches.open("shunt-v1").then((c) => c.keys()).then((k) => k.length >= 7)', 20000,
                       'the kept copy of the game');
    own.server.closeAllConnections();
    await new Promise((resolve) => own.server.close(resolve));
    stopped = true;
    // A file the kept copy lacks: with the server up it is a 404, now the fetch fails.
    const probe = await page.evaluate('fetch("probe-" + Date.now() + ".txt").then(() => "reached", () => "gone")');
    assert.strictEqual(probe, 'gone', 'the server is stopped');
    await page.load(own.url + '?trace=1&seed=4');
    const ready = await page.waitFor('window.shuntReady', kReadyMs, 'first frame with the server stopped');
    await waitForTrace(page, (e) => e.ev === 'scene' && e.path === 'Scenes/MainMenu', 5000, 'the menu offline');
    console.log(`  with the server stopped: first frame after ${ready.firstFrameMs.toFixed(0)} ms`);
    assert.deepStrictEqual(page.exceptions, []);
  } finally {
    if (!stopped) own.server.close();
  }
});

function nativeTrace(args) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'shunt-native-'));
  try {
    const file = path.join(dir, 'trace.jsonl');
    execFileSync(nativeShunt, ['--headless', ...args, '--data-dir', path.join(dir, 'data'), '--trace', file],
                 {stdio: ['ignore', 'ignore', 'inherit']});
    return fs.readFileSync(file, 'utf8').split('\n').filter((l) => l.length);
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
}

function assertSameTrace(web, other, what) {
  const first = other.findIndex((line, i) => line !== web[i]);
  if (first >= 0 || web.length !== other.length) {
    const at = first >= 0 ? first : Math.min(web.length, other.length);
    assert.fail(`the web run differs from ${what} at trace line ${at + 1} of ${other.length}:\n` +
                `  ${what}: ${other[at]}\n  web: ${web[at]}`);
  }
}

async function fixedRun(page, url, query) {
  await page.load(url + '?nosw=1&trace=1&fast=1&' + query);
  const done = await page.waitFor('window.shuntDone', 240000, 'the run\'s end');
  return {done, lines: page.traceText()};
}

// The menu's demo plays the game's own code (swipes, moves, spawns, clears) on the fixed step.
test('a fixed-step menu run writes the native headless trace', async (page, url) => {
  const web = await fixedRun(page, url, 'seed=3&seconds=60');
  const native = nativeTrace(['--seed', '3', '--seconds', '60']);
  assertSameTrace(web.lines, native, 'native');
  console.log(`  ${web.lines.length} trace lines, ${web.done.frames} frames: the same as native`);
});

// A whole game with the built-in player: the browser plays the native game frame for frame
// (its clock, input and storage never leak into the game), and the best score it ends with
// outlives a reload.
const kSeed = 2, kSeconds = 60;
test('a fixed-step game plays the native headless game; a reload keeps its best score', async (page, url) => {
  const web = await fixedRun(page, url, `seed=${kSeed}&autoplay=1&reachability=2&seconds=${kSeconds}`);
  const native = nativeTrace(['--autoplay', '--seed', String(kSeed), '--seconds', String(kSeconds), '--reachability', '2']);
  assertSameTrace(web.lines, native, 'native');
  console.log(`  ${web.lines.length} trace lines, ${web.done.frames} frames: the same as native`);
  const over = page.trace().find((e) => e.ev === 'gameover');
  assert.ok(over && over.best > 0, 'the run ended a game with a best score');
  // Into IndexedDB: saved on a timer, when the page hides, and at the end of a run (begun
  // before window.shuntDone is set): wait for that save to finish.
  await page.waitFor('Module.shuntStorage.saves > 0 && !Module.shuntStorage.busy && !Module.shuntStorage.again',
                     10000, 'the save at the end');

  await page.load(url + '?nosw=1&trace=1');
  await page.waitFor('window.shuntReady', kReadyMs, 'first frame after the reload');
  const stored = JSON.parse(await page.evaluate('FS.readFile("/data/settings.json", {encoding: "utf8"})'));
  // Every key as the game spells it (an optimiser bug once wrote garbage keys).
  for (const key of Object.keys(stored)) assert.match(key, /^[a-z_]+$/, 'a settings key');
  // The first start showed how to play, once.
  assert.strictEqual(stored.help_seen, 1, 'the help seen on the first start');
  assert.strictEqual(stored.bestscore, over.best, 'the best score after the reload');
  await sleep(1500);
  await page.screenshot(shot('menu-after-reload.png'));
  console.log(`  best score ${over.best} kept across the reload`);
  assert.deepStrictEqual(pageErrors(page), []);
});

// The real shunt-server serving the page from the build folder, on a free port with its own
// database; resolves to its URL once it says it is ready.
function startServer() {
  const {spawn} = require('child_process');
  const binary = path.join(path.dirname(nativeShunt), 'shunt-server');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'shunt-server-'));
  const proc = spawn(binary, ['--listen', '127.0.0.1:0', '--db', 'sqlite:' + path.join(dir, 'lb.db'), '--workers', '1',
                              '--web-root', buildDir, '--quiet'], {stdio: ['ignore', 'ignore', 'pipe']});
  let err = '';
  const stop = () => {
    proc.kill('SIGTERM');
    fs.rmSync(dir, {recursive: true, force: true});
  };
  return new Promise((resolve, reject) => {
    proc.stderr.on('data', (d) => {
      err += d;
      const m = /ready on (http:\/\/127\.0\.0\.1:\d+)/.exec(err);
      if (m) resolve({url: m[1], stop, log: () => err});
    });
    proc.on('exit', (code) => reject(new Error(`shunt-server ended (${code}): ${err}`)));
  });
}

async function getJson(url) {
  const http = require('http');
  return new Promise((resolve, reject) => {
    http.get(url, (res) => {
      let body = '';
      res.on('data', (d) => (body += d));
      res.on('end', () => resolve({status: res.statusCode, json: body ? JSON.parse(body) : null}));
    }).on('error', reject);
  });
}

// Served by shunt-server, the page posts its game's score with the game's replay to the same
// origin, and the server, playing that replay natively, accepts it.
test('served by shunt-server, a game\'s score goes to its leaderboard and is accepted', async (page) => {
  const server = await startServer();
  try {
    await page.load(server.url + `/?nosw=1&trace=1&fast=1&seed=${kSeed}&autoplay=1&reachability=2&seconds=${kSeconds}`);
    await page.waitFor('window.shuntDone', 240000, 'the run\'s end');
    const over = page.trace().find((e) => e.ev === 'gameover');
    assert.ok(over && over.score > 0, 'the run ended a game with a score');
    assert.ok(page.console.some((l) => l.text.includes('online leaderboard at ' + server.url)), 'the page chose the online board');
    let verdict = null;
    for (let i = 0; i < 300; ++i) {
      const res = await getJson(server.url + '/v1/submissions/1');
      if (res.status === 200 && res.json.status !== 'pending') {
        verdict = res.json;
        break;
      }
      await sleep(200);
    }
    assert.ok(verdict, 'the score reached the server');
    assert.strictEqual(verdict.status, 'accepted', 'the server\'s verdict: ' + JSON.stringify(verdict));
    const board = await getJson(server.url + '/v1/leaderboards/shunt_best_scores');
    console.log(`  score ${over.score} accepted; board: ${JSON.stringify(board.json).slice(0, 200)}`);
    assert.ok(JSON.stringify(board.json).includes(String(over.score)), 'the score is on the board');
    assert.deepStrictEqual(pageErrors(page), []);
  } finally {
    server.stop();
  }
});

(async () => {
  if (shotsDir) fs.mkdirSync(shotsDir, {recursive: true});
  const {server, url} = await serve(buildDir);
  let failed = 0;
  // SHUNT_WEB_ONLY=WORDS: only the cases whose name holds them.
  const only = process.env.SHUNT_WEB_ONLY;
  const chosen = tests.filter((c) => !only || c.name.includes(only));
  for (const t of chosen) {
    const {page, close} = await launch(t.browser);
    const started = Date.now();
    try {
      await t.fn(page, url);
      console.log(`ok    ${t.name} (${Date.now() - started} ms)`);
    } catch (e) {
      ++failed;
      console.log(`FAIL  ${t.name}: ${e.message}`);
      const tail = page.console.filter((l) => !l.text.startsWith('{"f":')).slice(-10);
      for (const l of tail) console.log(`      console ${l.type}: ${l.text}`);
    } finally {
      await close();
    }
  }
  server.close();
  console.log(failed ? `browser tests: ${failed} of ${chosen.length} failed` : `browser tests: all ${chosen.length} passed`);
  process.exit(failed ? 1 : 0);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
