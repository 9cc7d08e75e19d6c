// The search for one number in WebAssembly, with and without SIMD, in node and in headless
// Chromium, against the native 128-bit lanes, all in one run; then what the page costs: the
// time from navigation to the visible prompt, and what the first visit transfers.
//
// Usage: node bench/web_speed.mjs NATIVE_SEARCH_TIME WASM_BUILD_DIR   (scripts/compare-web-speed)
import { execFileSync } from "node:child_process";
import { gzipSync } from "node:zlib";
import { readFileSync } from "node:fs";

import { launch } from "../tests/web/browser.mjs";
import { serve } from "../tests/web/serve.mjs";

const [native_search_time, build] = process.argv.slice(2);

function milliseconds(output) {
    return Number(output.trim().split(" ")[1]);
}

const times = {};
times["native, 128-bit lanes"] = milliseconds(execFileSync(native_search_time, ["128"], { encoding: "utf8" }));
for (const [name, program] of [["SIMD", "search_time"], ["without SIMD", "search_time_without_simd"]]) {
    times[`node, ${name}`] = milliseconds(execFileSync(
        process.execPath, ["--no-experimental-fetch", `${build}/${program}.js`], { encoding: "utf8" }));
}

const browser = await launch();
const host = await serve(build);
for (const [name, program] of [["SIMD", "search_time"], ["without SIMD", "search_time_without_simd"]]) {
    const page = await browser.newPage();
    const printed = new Promise((resolve) => page.on("console", (message) => {
        if (/^\d+ [\d.]+$/.test(message.text())) {
            resolve(message.text());
        }
    }));
    // A page of the same origin as the module, which it fetches.
    await page.goto(`${host.origin}/${program}.js`);
    await page.addScriptTag({ url: `/${program}.js` });
    times[`Chromium, ${name}`] = milliseconds(await printed);
    await page.close();
}
await host.stop();

const native = times["native, 128-bit lanes"];
console.log("search for 4294967295, best of 5 runs:");
for (const [name, time] of Object.entries(times)) {
    console.log(`  ${name.padEnd(24)} ${time.toFixed(0).padStart(6)} ms  ${(time / native).toFixed(2)} x native`);
}

// The page: a profile and a host of its own for each visit, so that every one is a first visit,
// counted once the service worker has kept the site for use offline.
const prompt_times = [];
const first_visit_bytes = [];
for (let visit = 0; visit < 5; ++visit) {
    const site = await serve(`${build}/site`);
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(`${site.origin}/`);
    const shown = await page.waitForFunction(() => {
        const rows = [...document.querySelectorAll(".xterm-rows > div")];
        return rows.some((row) => row.textContent.startsWith("Zahl:")) && performance.now();
    }, { polling: "mutation", timeout: 20000 });
    prompt_times.push(await shown.jsonValue());
    await page.waitForFunction(() => document.documentElement.dataset.offline === "ready");
    first_visit_bytes.push(site.served.reduce((sum, file) => sum + (file.bytes || 0), 0));
    await context.close();
    await site.stop();
}
await browser.close();
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
console.log(`navigation to visible prompt: median ${median(prompt_times).toFixed(0)} ms, ` +
            `best ${Math.min(...prompt_times).toFixed(0)} ms of ${prompt_times.length} first visits`);
console.log(`first visit, service worker's copy included: ${median(first_visit_bytes)} bytes, gzip`);
const bytes = (file) => readFileSync(`${build}/site/${file}`);
for (const program of ["teilermenge", "teilermenge-without-simd"]) {
    const sizes = [`${program}.wasm`, `${program}.js`].map((file) =>
        `${file} ${bytes(file).length} bytes (${gzipSync(bytes(file), { level: 9 }).length} gzip)`);
    console.log(`module: ${sizes.join(", ")}`);
}
