// A headless Chromium (Debian's package) driven through the DevTools protocol: starts the
// browser on a page, and offers taps, drags, screenshots, page values and the page's console.
// Used by browser-test.mjs and measure.mjs.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);

export function loadClient(clientFolder) {
  return require(path.resolve(clientFolder, 'node_modules', 'chrome-remote-interface'));
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
export { sleep };

// Serves folder with scripts/web/serve.py on a free port; resolves to { url, stop }.
export function serve(folder, { isolation = true } = {}) {
  const script = path.join(path.dirname(new URL(import.meta.url).pathname), 'serve.py');
  const args = [script, folder, '--port', '0'];
  if (!isolation) args.push('--no-isolation');
  const server = spawn('python3', args, { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const found = text.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (found) resolve({ url: found[0], stop: () => server.kill() });
    });
    server.on('exit', (code) => reject(new Error(`serve.py ended (${code}) before serving`)));
  });
}

// Starts chromium headless with WebGL 2 in software and the DevTools protocol on a free port.
export async function launch({ width = 1280, height = 720 } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'endless-city-chromium-'));
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--remote-debugging-port=0', `--user-data-dir=${profile}`, `--window-size=${width},${height}`,
    ...(process.env.EC_CHROMIUM_FLAGS ? process.env.EC_CHROMIUM_FLAGS.split(' ') : []), '--no-first-run', '--no-default-browser-check', '--disable-background-networking',
    '--disable-renderer-backgrounding', '--disable-background-timer-throttling',
    '--disable-backgrounding-occluded-windows', '--enable-features=SharedArrayBuffer', 'about:blank'];
  // Chromium's sandbox refuses to run as root; as any other user it stays on.
  if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
  const browser = spawn(process.env.CHROMIUM || 'chromium', args, { stdio: ['ignore', 'ignore', 'pipe'] });
  const port = await new Promise((resolve, reject) => {
    let text = '';
    browser.stderr.on('data', (chunk) => {
      text += chunk;
      const found = text.match(/DevTools listening on ws:\/\/127\.0\.0\.1:(\d+)\//);
      if (found) resolve(Number(found[1]));
    });
    browser.on('exit', (code) => reject(new Error(`chromium ended (${code}) before it listened:\n${text}`)));
  });
  return {
    port,
    // Ends the browser and removes its profile once it has ended.
    stop: async () => {
      if (browser.exitCode === null) {
        const ended = new Promise((resolve) => browser.once('exit', resolve));
        browser.kill();
        await ended;
      }
      // The browser's helper processes may still write into the profile for a moment after it
      // ended: try again for a few seconds, then leave it with a word rather than fail the run.
      for (let attempt = 0; ; attempt++) {
        try {
          fs.rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
          break;
        } catch (error) {
          if (attempt >= 10) {
            console.warn(`could not remove the browser profile ${profile}: ${error.message}`);
            break;
          }
          await new Promise((resolve) => setTimeout(resolve, 500));
        }
      }
    },
  };
}

// One page of the browser, with helpers over its DevTools session.
export async function openPage(CDP, port, log) {
  const client = await CDP({ port });
  const { Page, Runtime, Input, Emulation } = client;
  await Promise.all([Page.enable(), Runtime.enable()]);
  Runtime.consoleAPICalled(({ type, args }) => log(`[console.${type}] ` + args.map((a) => a.value ?? a.description ?? '').join(' ')));
  Runtime.exceptionThrown(({ exceptionDetails }) => log('[exception] ' + (exceptionDetails.exception?.description ?? exceptionDetails.text)));
  const page = {
    client,
    async evaluate(expression) {
      const { result, exceptionDetails } = await Runtime.evaluate({ expression, returnByValue: true, awaitPromise: true });
      if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
      return result.value;
    },
    state() { return page.evaluate('typeof Module !== "undefined" && Module.gameState ? Module.gameState : null'); },
    // Waits until test(state) holds, polling; throws with what was seen last after timeout ms.
    async waitFor(what, test, timeout = 60000) {
      const start = Date.now();
      let last = null;
      while (Date.now() - start < timeout) {
        last = await page.state();
        if (last && test(last)) return last;
        await sleep(100);
      }
      throw new Error(`waited ${timeout / 1000} s for ${what}; the page's state was ${JSON.stringify(last)}`);
    },
    async size(width, height, scale = 1, mobile = false) {
      await Emulation.setDeviceMetricsOverride({ width, height, deviceScaleFactor: scale, mobile });
      await Emulation.setTouchEmulationEnabled({ enabled: true, maxTouchPoints: 5 });
    },
    async go(url) {
      await Page.navigate({ url });
      await Page.loadEventFired();
    },
    touch(type, points) {
      return Input.dispatchTouchEvent({ type, touchPoints: points.map(([x, y], id) => ({ x, y, id, radiusX: 4, radiusY: 4, force: 1 })) });
    },
    async tap(x, y) {
      await page.touch('touchStart', [[x, y]]);
      await sleep(120);
      await page.touch('touchEnd', []);
    },
    // One finger from (x0, y0) to (x1, y1), then held there for holdMs before it lifts.
    async drag(x0, y0, x1, y1, holdMs) {
      await page.touch('touchStart', [[x0, y0]]);
      for (let i = 1; i <= 10; i++) {
        await sleep(30);
        await page.touch('touchMove', [[x0 + ((x1 - x0) * i) / 10, y0 + ((y1 - y0) * i) / 10]]);
      }
      const end = Date.now() + holdMs;
      while (Date.now() < end) {
        await sleep(100);
        await page.touch('touchMove', [[x1, y1]]);
      }
      await page.touch('touchEnd', []);
    },
    async screenshot() {
      const { data } = await Page.captureScreenshot({ format: 'png' });
      return Buffer.from(data, 'base64');
    },
  };
  return page;
}
