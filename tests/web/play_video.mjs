// Plays a recording in Debian's Chromium, headless, as a page's <video> would, and prints what the
// page saw as one line of JSON: the length and size the browser read, whether it played, and the
// middle frame's light (the share of lit pixels and the mean brightness of 255), or the error.
//
//   node play_video.mjs FILE
//
// The file is served from 127.0.0.1 and handed to the video as a blob, so seeking needs no ranges.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [file] = process.argv.slice(2);
const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
const TYPES = {'.mp4': 'video/mp4', '.webm': 'video/webm', '.gif': 'image/gif'};

const server = http.createServer((request, response) => {
  const name = new URL(request.url, 'http://127.0.0.1').pathname;
  if (name === '/') {
    response.writeHead(200, {'Content-Type': 'text/html'});
    response.end('<!doctype html><video id="video" muted playsinline></video><canvas id="canvas"></canvas>');
  } else if (name === '/recording') {
    response.writeHead(200, {'Content-Type': TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream'});
    fs.createReadStream(file).pipe(response);
  } else {
    response.writeHead(404);
    response.end();
  }
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const browser = await puppeteer.launch({
  executablePath: CHROMIUM,
  headless: true,
  args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],  // root in a container has no sandbox
});
let result;
try {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  result = await page.evaluate(async () => {
    const video = document.getElementById('video');
    const event = (name) => new Promise((resolve, reject) => {
      video.addEventListener(name, resolve, {once: true});
      video.addEventListener('error', () => reject(new Error(`media error ${video.error && video.error.code}: ${video.error && video.error.message}`)), {once: true});
    });
    try {
      const blob = await (await fetch('/recording')).blob();
      const loaded = event('loadeddata');
      video.src = URL.createObjectURL(blob);
      await loaded;
      const seen = {duration: video.duration, width: video.videoWidth, height: video.videoHeight};
      const played = event('timeupdate');
      await video.play();
      await played;
      video.pause();
      seen.played = video.currentTime > 0;
      const seeked = event('seeked');
      video.currentTime = video.duration / 2;
      await seeked;
      const canvas = document.getElementById('canvas');
      canvas.width = video.videoWidth;
      canvas.height = video.videoHeight;
      const context = canvas.getContext('2d', {willReadFrequently: true});
      context.drawImage(video, 0, 0);
      const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
      let lit = 0, sum = 0;
      for (let i = 0; i < pixels.length; i += 4) {
        const light = 0.299 * pixels[i] + 0.587 * pixels[i + 1] + 0.114 * pixels[i + 2];
        sum += light;
        if (light > 40) ++lit;
      }
      seen.lit = lit / (pixels.length / 4);
      seen.mean = sum / (pixels.length / 4);
      return seen;
    } catch (error) {
      return {error: String(error.message || error)};
    }
  });
} catch (error) {
  result = {error: String(error.message || error)};
} finally {
  await browser.close();
  server.close();
}
console.log(JSON.stringify(result));
