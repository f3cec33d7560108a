// Measures the web build in headless Chromium: runs the Endless City along the scripted demo
// flight for a number of frames at a phone's screen size and prints the frames' cost as the game
// reports it (main thread per frame, draw calls, triangles, the solver's time per chunk).
//   node measure.mjs --build build-web --client DIR [--frames 600] [--width 360] [--height 640] [--scale 1]
// The same figures of the native build: endless-city --headless --scene "Endless City" --frames 600
//   --seed 1 --fixed-dt 0.0333333 --input-script assets/scripts/city-flight.json --width 360 --height 640
//   (its last log lines).
import { loadClient, serve, launch, openPage } from './browser.mjs';

const options = { build: 'build-web', client: null, frames: 600, width: 360, height: 640, scale: 1 };
for (let i = 2; i < process.argv.length; i += 2) {
  if (['--help', '-h'].includes(process.argv[i])) {
    console.log('Usage: node measure.mjs --build build-web --client DIR [--frames 600] [--width 360] [--height 640] [--scale 1]\n' +
      'Runs the demo flight in headless Chromium and prints what its frames cost.');
    process.exit(0);
  }
  const name = process.argv[i].replace(/^--/, '');
  if (!(name in options) || i + 1 >= process.argv.length) {
    console.error(`measure.mjs: unknown argument '${process.argv[i]}' (see the head of the file)`);
    process.exit(2);
  }
  options[name] = ['build', 'client'].includes(name) ? process.argv[i + 1] : Number(process.argv[i + 1]);
}
if (!options.client) {
  console.error('measure.mjs: --client DIR is needed (the folder holding chrome-remote-interface)');
  process.exit(2);
}
const CDP = loadClient(options.client);
const server = await serve(options.build);
const browser = await launch();
try {
  const page = await openPage(CDP, browser.port, () => {});
  await page.size(options.width, options.height, options.scale, true);
  // Fixed frame times: the same city and the same flight as the native run, frame for frame.
  await page.go(server.url + `?scene=Endless%20City&seed=1&fixed-dt=0.0333333&frames=${options.frames}` +
    '&input-script=/assets/scripts/city-flight.json');
  const start = Date.now();
  while (!(await page.evaluate('!!(window.Module && Module.frameSummary)'))) {
    if (Date.now() - start > 20 * 60000) throw new Error('the run did not end within 20 minutes');
    await new Promise((resolve) => setTimeout(resolve, 500));
  }
  const summary = await page.evaluate('Module.frameSummary');
  console.log(`web ${options.width} x ${options.height} (pixel ratio ${options.scale}): ${summary.text}`);
  await page.client.close();
} finally {
  await browser.stop();
  server.stop();
}
