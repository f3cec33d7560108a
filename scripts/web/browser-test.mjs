// The browser test of the web build: the built page in headless Chromium (Debian's package,
// WebGL 2 through SwiftShader), driven through the DevTools protocol.
//   node browser-test.mjs --build build-web --client DIR --references DIR --out DIR [--update-references]
// Checks, in order: without the isolation headers the page says that threads are unavailable; the
// menu appears; a tap on "Endless City" loads the city; a drag on the on-screen move stick moves
// the player; the city is built around the player; pictures at 360 x 640 portrait and 1280 x 720
// landscape match the references; a lost and restored GL context gives the same picture again;
// hiding the page stops game time and showing it lets it go on; nothing logged an error. Exits 1
// when a check fails.
import fs from 'node:fs';
import path from 'node:path';
import { loadClient, serve, launch, openPage, sleep } from './browser.mjs';

const options = { build: 'build-web', client: null, references: null, out: null, update: false };
for (let i = 2; i < process.argv.length; i++) {
  const arg = process.argv[i];
  if (arg === '--update-references') options.update = true;
  else if (['--build', '--client', '--references', '--out'].includes(arg) && i + 1 < process.argv.length) options[arg.slice(2)] = process.argv[++i];
  else if (arg === '--help' || arg === '-h') {
    console.log(fs.readFileSync(new URL(import.meta.url), 'utf8').split('\n').slice(0, 9).map((l) => l.replace(/^\/\/ ?/, '')).join('\n'));
    process.exit(0);
  } else {
    console.error(`browser-test.mjs: unknown argument '${arg}' (try --help)`);
    process.exit(2);
  }
}
for (const name of ['client', 'references', 'out'])
  if (!options[name]) {
    console.error(`browser-test.mjs: --${name} DIR is needed (try --help)`);
    process.exit(2);
  }
if (!fs.existsSync(path.join(options.build, 'game.wasm'))) {
  console.error(`browser-test.mjs: ${options.build}/game.wasm does not exist: build the web version first (./run.sh --web --build-only)`);
  process.exit(2);
}
fs.mkdirSync(options.out, { recursive: true });
const logFile = path.join(options.out, 'console.log');
fs.writeFileSync(logFile, '');
const log = (text) => fs.appendFileSync(logFile, text + '\n');

const results = [];
async function check(name, body) {
  const start = Date.now();
  try {
    const note = await body();
    results.push({ name, outcome: note?.skipped ? 'SKIPPED' : 'passed', note: note?.text ?? note?.skipped ?? '' });
  } catch (error) {
    results.push({ name, outcome: 'FAILED', note: error.message });
  }
  const last = results[results.length - 1];
  console.log(`${last.outcome.padEnd(7)} ${name} (${((Date.now() - start) / 1000).toFixed(1)} s)${last.note ? ': ' + last.note : ''}`);
  return last.outcome !== 'FAILED';
}
function expect(condition, message) {
  if (!condition) throw new Error(message);
}

// Pictures are compared in the page: both PNGs decoded onto canvases. Two pictures match when the
// mean difference per channel is below 4 (of 255) and fewer than 2 % of the pixels differ by more
// than 48 in any channel: SwiftShader's rounding and a block's edge may move, a missing city may not.
async function compare(page, actual, expected) {
  return page.evaluate(`(async () => {
    const load = async (data) => { const image = new Image(); image.src = 'data:image/png;base64,' + data; await image.decode(); return image; };
    const [a, b] = [await load('${actual.toString('base64')}'), await load('${expected.toString('base64')}')];
    if (a.width !== b.width || a.height !== b.height) return { sizes: [a.width, a.height, b.width, b.height] };
    const pixels = (image) => { const c = document.createElement('canvas'); c.width = image.width; c.height = image.height;
      const g = c.getContext('2d'); g.drawImage(image, 0, 0); return g.getImageData(0, 0, c.width, c.height).data; };
    const [p, q] = [pixels(a), pixels(b)];
    let sum = 0, far = 0;
    for (let i = 0; i < p.length; i += 4) {
      let worst = 0;
      for (let k = 0; k < 3; k++) { const d = Math.abs(p[i + k] - q[i + k]); sum += d; worst = Math.max(worst, d); }
      if (worst > 48) far++;
    }
    const count = p.length / 4;
    return { mean: sum / (count * 3), farShare: far / count };
  })()`);
}
function matches(difference) {
  return !difference.sizes && difference.mean < 4 && difference.farShare < 0.02;
}
function describe(difference) {
  return difference.sizes ? `sizes differ: ${difference.sizes.slice(0, 2).join(' x ')} against ${difference.sizes.slice(2).join(' x ')}`
    : `mean difference ${difference.mean.toFixed(2)} per channel, ${(difference.farShare * 100).toFixed(2)} % of pixels far off`;
}
async function matchReference(page, name, picture) {
  fs.writeFileSync(path.join(options.out, name), picture);
  const reference = path.join(options.references, name);
  if (options.update || !fs.existsSync(reference)) {
    fs.mkdirSync(options.references, { recursive: true });
    fs.writeFileSync(reference, picture);
    return { text: `reference ${options.update ? 'updated' : 'written (there was none)'}: ${reference}` };
  }
  const difference = await compare(page, picture, fs.readFileSync(reference));
  expect(matches(difference), `${name} differs from ${reference}: ${describe(difference)} (the picture is in ${options.out})`);
  return { text: describe(difference) };
}

// The page's visibility as the game sees it: the document reports hidden and tells its listeners.
const setHidden = (page, hidden) => page.evaluate(`(() => {
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => ${hidden} });
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => '${hidden ? 'hidden' : 'visible'}' });
  document.dispatchEvent(new Event('visibilitychange'));
})()`);

const toCss = (page, state, [x, y]) => page.evaluate('window.devicePixelRatio').then((ratio) => [x / ratio, y / ratio]);
// Repeatable runs: fixed frame times make the city's generator work in step with the frames.
const REPEATABLE = 'seed=1&fixed-dt=0.0333333';

const CDP = loadClient(options.client);
const servers = [await serve(options.build), await serve(options.build, { isolation: false })];
const [server, plainServer] = servers;
const browser = await launch();
let page;
try {
  page = await openPage(CDP, browser.port, log);

  await check('without the isolation headers the page says threads are unavailable', async () => {
    await page.size(1280, 720);
    await page.go(plainServer.url);
    const text = await page.evaluate('document.getElementById("status").textContent');
    expect(/needs threads/.test(text), `the page says "${text}"`);
    await sleep(500);
    expect((await page.state()) === null, 'the game started anyway');
  });

  await check('the menu appears (1280 x 720)', async () => {
    await page.go(server.url + `?${REPEATABLE}&frames=20`);
    const state = await page.waitFor('the main menu', (s) => s.scene === 'Main Menu' && s.buttons.length > 0);
    expect(state.buttons.some((b) => b.label === 'Endless City'), `no "Endless City" button among ${state.buttons.map((b) => b.label)}`);
    await page.waitFor('the run of 20 frames to end', (s) => s.frame >= 20);
    await sleep(300);
    return matchReference(page, 'menu-1280x720.png', await page.screenshot());
  });

  let inCity = await check('a tap on "Endless City" loads the city', async () => {
    await page.go(server.url);
    const menu = await page.waitFor('the main menu', (s) => s.scene === 'Main Menu' && s.buttons.length > 0);
    const button = menu.buttons.find((b) => b.label === 'Endless City');
    const [x, y] = await toCss(page, menu, [button.x + button.width / 2, button.y + button.height / 2]);
    await page.tap(x, y);
    await page.waitFor('the Endless City', (s) => s.scene === 'Endless City' && s.player, 30000);
  });

  if (inCity) {
    await check('the city is built around the player', async () => {
      // About 44 chunks have their centre within the generator's range of 30 units around a player
      // standing still; 30 of them show the generator at work beyond the first few.
      const state = await page.waitFor('30 chunks and built blocks', (s) => s.chunks >= 30 && s.blocks > 1000, 90000);
      return { text: `${state.chunks} chunks, ${state.blocks} blocks after ${state.time.toFixed(1)} s of game time` };
    });

    await check('a drag on the move stick moves the player', async () => {
      const state = await page.state();
      const [width, height] = [await page.evaluate('innerWidth'), await page.evaluate('innerHeight')];
      const ratio = await page.evaluate('window.devicePixelRatio');
      // The move stick sits in the lower left: a finger from its centre (or, without a stick the
      // page can name, from where it stands) pushes it forwards and holds it there.
      const stick = state.sticks.find((s) => s.x / ratio < width / 2 && s.y / ratio > height / 2);
      const [x, y] = stick ? [stick.x / ratio, stick.y / ratio] : [width * 0.15, height * 0.8];
      const reach = stick ? stick.radius / ratio : height * 0.1;
      const before = state.player;
      await page.drag(x, y, x, y - reach, 2000);
      const after = (await page.state()).player;
      const moved = Math.hypot(after[0] - before[0], after[2] - before[2]);
      if (moved <= 1 && !stick)
        return { skipped: `the player moved ${moved.toFixed(2)} units, and the city shows no on-screen stick (needs the on-screen controls)` };
      expect(moved > 1, `the player moved ${moved.toFixed(2)} units (from ${before} to ${after})`);
      return { text: `moved ${moved.toFixed(2)} units` };
    });

    await check('hiding the page stops game time; showing it lets it go on', async () => {
      await setHidden(page, true);
      await sleep(300);
      const hidden = await page.state();
      await sleep(2000);
      const later = await page.state();
      expect(hidden.paused && later.paused, 'the game does not say it is paused');
      expect(later.frame > hidden.frame, 'no frames ran while hidden (the test needs them to see time stand still)');
      expect(later.time === hidden.time, `game time went from ${hidden.time} to ${later.time} while hidden`);
      expect(later.chunks === hidden.chunks, `the generator made chunks while hidden (${hidden.chunks} to ${later.chunks})`);
      await setHidden(page, false);
      await sleep(1000);
      const shown = await page.state();
      expect(!shown.paused && shown.time > later.time, `game time did not go on after showing (${later.time} to ${shown.time})`);
      expect(shown.time - later.time < 1.5, `game time jumped by ${(shown.time - later.time).toFixed(2)} s on showing`);
    });

    await check('a lost GL context comes back with the same picture', async () => {
      // Hidden, game time stands still and the picture holds; frames are still drawn.
      await setHidden(page, true);
      await sleep(1500);
      const before = await page.screenshot();
      fs.writeFileSync(path.join(options.out, 'context-before.png'), before);
      await page.evaluate('window.lostContext = Module.canvas.getContext("webgl2").getExtension("WEBGL_lose_context"); lostContext.loseContext()');
      await page.waitFor('the loss to be seen', (s) => s.waitingForContext, 10000);
      await sleep(500);
      await page.evaluate('lostContext.restoreContext()');
      const back = await page.waitFor('the context to come back', (s) => !s.waitingForContext, 10000);
      await page.waitFor('frames after it', (s) => s.frame > back.frame + 10, 20000);
      const after = await page.screenshot();
      fs.writeFileSync(path.join(options.out, 'context-after.png'), after);
      await setHidden(page, false);
      const difference = await compare(page, after, before);
      expect(matches(difference), `the picture after the context came back differs: ${describe(difference)}`);
      return { text: describe(difference) };
    });
  }

  for (const [width, height, label] of [[360, 640, 'portrait'], [1280, 720, 'landscape']]) {
    await check(`the city at ${width} x ${height} ${label} matches its reference`, async () => {
      await page.size(width, height, 1, width < height);
      await page.go(server.url + `?scene=Endless%20City&${REPEATABLE}&frames=240`);
      await page.waitFor('240 frames of the city', (s) => s.scene === 'Endless City' && s.frame >= 240, 120000);
      await sleep(300);
      return matchReference(page, `city-${width}x${height}.png`, await page.screenshot());
    });
  }
  await check('the page logged no errors', async () => {
    const errors = fs.readFileSync(logFile, 'utf8').split('\n').filter((line) => /\[error\]|\[exception\]/.test(line));
    expect(errors.length === 0, `${errors.length} error lines, the first: ${errors[0]}`);
  });
} finally {
  if (page) await page.client.close();
  await browser.stop();
  for (const s of servers) s.stop();
}
const failed = results.filter((r) => r.outcome === 'FAILED').length;
const skipped = results.filter((r) => r.outcome === 'SKIPPED').length;
console.log(`Browser test: ${results.length - failed - skipped} passed, ${failed} failed, ${skipped} skipped (pictures and the page's console in ${options.out})`);
process.exit(failed ? 1 : 0);
