// Drives the web build of dunmark in Debian's Chromium, headless, and writes down what it saw; the
// test (dunmark_web_test.cpp) judges it. The folder is served by a small static server on 127.0.0.1
// (or, with DUNMARK_PAGE_URL, the page is opened from that address),
// once plainly and once cross-origin isolated (the page then runs the variant with threads).
//
//   node drive.mjs FOLDER OUT viewer SEED            the page with ?seed=SEED: the canvas at start
//       (start.png), after W held (walked.png), after the locked pointer's motion (turned.png),
//       after typed keys (typed.png), F12's download (downloads/), F11 (fullscreen.txt), Esc
//       (ended.txt), the page itself (page.png)
//   node drive.mjs FOLDER OUT page QUERY TEXT [isolated]   the page with ?QUERY until TEXT is in its
//       panel (panel.txt; isolated.txt: whether the page was cross-origin isolated; seconds.txt: how
//       long from the page's start until TEXT showed; hint.txt: the line above the picture)
//
// Each run writes console.txt: one line per console message and page error, its type first.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [folder, out, scenario, argument, awaited, flag] = process.argv.slice(2);
const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
const TYPES = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream',
  '.png': 'image/png'};

function serve(root, isolated) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = path.join(root, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(path.resolve(root)) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    const headers = {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store'};
    if (isolated) {
      headers['Cross-Origin-Opener-Policy'] = 'same-origin';
      headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
    }
    response.writeHead(200, headers);
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The canvas's own pixels (the picture as the viewer drew it), as a PNG file.
async function saveCanvas(page, name) {
  const url = await page.$eval('#canvas', (canvas) => canvas.toDataURL('image/png'));
  fs.writeFileSync(path.join(out, name), Buffer.from(url.split(',')[1], 'base64'));
}

async function panelText(page) { return page.$eval('#output', (element) => element.textContent); }

async function waitForPanel(page, text, seconds) {
  const until = Date.now() + seconds * 1000;
  while (Date.now() < until) {
    if ((await panelText(page)).includes(text)) return true;
    await sleep(200);
  }
  return false;
}

async function main() {
  fs.mkdirSync(out, {recursive: true});
  const log = [];
  // DUNMARK_PAGE_URL: a server of the user's (scripts/serve-web) in place of the driver's own.
  const server = process.env.DUNMARK_PAGE_URL ? null : await serve(path.resolve(folder), flag === 'isolated');
  const base = server ? `http://127.0.0.1:${server.address().port}/index.html` : new URL('index.html', process.env.DUNMARK_PAGE_URL).href;
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    // Root in a container has no sandbox to drop into.
    args: ['--no-sandbox', '--window-size=1000,760', '--enable-unsafe-swiftshader'],
    defaultViewport: {width: 1000, height: 760},
  });
  let status = 0;
  try {
    const page = await browser.newPage();
    page.on('console', (message) => log.push(`${message.type()}: ${message.text()}`));
    page.on('pageerror', (error) => log.push(`pageerror: ${error.message}`));
    page.on('requestfailed', (request) => log.push(`requestfailed: ${request.url()} ${request.failure()?.errorText}`));
    if (scenario === 'viewer') {
      const downloads = path.join(out, 'downloads');
      fs.mkdirSync(downloads, {recursive: true});
      const session = await page.createCDPSession();
      await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
      await page.goto(`${base}?seed=${argument}`);
      if (!(await waitForPanel(page, 'Done', 240))) throw new Error('the world was not made: ' + (await panelText(page)));
      await sleep(1500);
      await saveCanvas(page, 'start.png');
      await page.screenshot({path: path.join(out, 'page.png')});
      fs.writeFileSync(path.join(out, 'hint.txt'), await page.$eval('#hint', (element) => element.textContent));
      // W held for a while walks forward, by the key's place on the keyboard.
      await page.keyboard.down('KeyW');
      await sleep(1500);
      await page.keyboard.up('KeyW');
      await sleep(500);
      await saveCanvas(page, 'walked.png');
      // A click locks the pointer to the canvas; moving the mouse then turns the view by the
      // canvas's scale (canvas.txt: its width in CSS pixels; lock.txt: whether the lock held).
      const box = await page.$eval('#canvas', (canvas) => canvas.getBoundingClientRect().toJSON());
      fs.writeFileSync(path.join(out, 'canvas.txt'), `${box.width} ${box.height}`);
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      await sleep(500);
      fs.writeFileSync(path.join(out, 'lock.txt'), String(await page.evaluate(() => document.pointerLockElement?.id)));
      fs.writeFileSync(path.join(out, 'hint-locked.txt'), await page.$eval('#hint', (element) => element.textContent));
      await page.mouse.move(box.x + box.width / 2 + 80, box.y + box.height / 2, {steps: 4});
      await sleep(500);
      await saveCanvas(page, 'turned.png');
      // Typed keys: "0" hides the sprites, "o" ends the depth of field and four "." widen the rays
      // to 16 picture pixels.
      for (const key of ['Digit0', 'KeyO', 'Period', 'Period', 'Period', 'Period']) {
        await page.keyboard.press(key);
        await sleep(150);
      }
      await sleep(500);
      await saveCanvas(page, 'typed.png');
      await page.keyboard.press('F12');
      const until = Date.now() + 20000;
      while (Date.now() < until && !fs.readdirSync(downloads).some((name) => name.endsWith('.png'))) await sleep(200);
      await sleep(500);
      // F11: the stage fills the screen (fullscreen.txt: what is fullscreen, and the canvas's size
      // there), F11 again: back in the page.
      const canvasSize = () => page.$eval('#canvas', (canvas) => `${canvas.clientWidth} ${canvas.clientHeight}`);
      await page.keyboard.press('F11');
      await sleep(1000);
      const full = `${await page.evaluate(() => document.fullscreenElement?.id)} ${await canvasSize()}`;
      await page.keyboard.press('F11');
      await sleep(1000);
      const back = `${await page.evaluate(() => document.fullscreenElement?.id)} ${await canvasSize()}`;
      fs.writeFileSync(path.join(out, 'fullscreen.txt'), `${full}\n${back}\n`);
      // Esc with the pointer locked is the browser's (it frees the pointer); with the pointer free it
      // ends the viewer (ended.txt: the line above the picture then).
      await page.keyboard.press('Escape');
      await sleep(500);
      await page.evaluate(() => document.exitPointerLock());
      await sleep(500);
      await page.keyboard.press('Escape');
      await sleep(1000);
      fs.writeFileSync(path.join(out, 'ended.txt'), await page.$eval('#hint', (element) => element.textContent));
    } else if (scenario === 'page') {
      await page.goto(`${base}?${argument}`);
      // Watched as the panel changes, so that the time it took (seconds.txt: from the start of the
      // page's navigation to the text) is what a user waits.
      const done = await page
        .waitForFunction((text) => document.getElementById('output').textContent.includes(text),
          {polling: 'mutation', timeout: 600000}, awaited)
        .then(() => true, () => false);
      if (done) fs.writeFileSync(path.join(out, 'seconds.txt'), String((await page.evaluate(() => performance.now())) / 1000));
      await sleep(200);
      fs.writeFileSync(path.join(out, 'panel.txt'), await panelText(page));
      fs.writeFileSync(path.join(out, 'hint.txt'), await page.$eval('#hint', (element) => element.textContent));
      fs.writeFileSync(path.join(out, 'isolated.txt'), String(await page.evaluate(() => self.crossOriginIsolated)));
      if (!done) throw new Error(`no "${awaited}" in the panel: ` + (await panelText(page)));
    } else {
      throw new Error(`unknown scenario ${scenario}`);
    }
  } catch (error) {
    log.push(`driver: ${error.message}`);
    status = 1;
  } finally {
    fs.writeFileSync(path.join(out, 'console.txt'), log.map((line) => line + '\n').join(''));
    await browser.close();
    if (server) server.close();
  }
  process.exit(status);
}

main();
