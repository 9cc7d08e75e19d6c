// The search for one number in WebAssembly, with and without SIMD, in node and in the three
// browser engines (Chromium, Firefox, WebKitGTK), against the native 128-bit lanes, all in one
// run; then what the page costs in each engine: the time from Enter to the next prompt for the
// same number and for 1 (the page's own cost), the time from navigation to the visible prompt,
// and what the first visit transfers.
//
// Usage: node bench/web_speed.mjs NATIVE_SEARCH_TIME WASM_BUILD_DIR   (scripts/compare-web-speed)
// ENGINES="firefox webkit" narrows the engines; SEARCH_ONLY=1 leaves out the page.
import { execFileSync } from "node:child_process";
import { gzipSync } from "node:zlib";
import { readFileSync } from "node:fs";

import {
    close_browser, launch, PROMPT, screen_ends_with, start_terminal, type, wait_for_screen,
} from "../tests/web/browser.mjs";
import { serve } from "../tests/web/serve.mjs";

const [native_search_time, build] = process.argv.slice(2);
const NUMBER = "4294967295";
const ENGINES = (process.env.ENGINES || "chromium firefox webkit").split(" ");

function milliseconds(output) {
    return Number(output.trim().split(" ")[1]);
}

const best = (values) => Math.min(...values);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Polls a function in the page until it gives a value.
async function value_in_page(page, fn, seconds = 60) {
    const deadline = Date.now() + seconds * 1000;
    for (;;) {
        const value = await page.evaluate(fn);
        if (value) {
            return value;
        }
        if (Date.now() > deadline) {
            throw new Error(`no value from ${fn} within ${seconds} s`);
        }
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
}

const searches = {};
const pages = {};
const first_prompts = {};
searches["native, 128-bit lanes"] = milliseconds(execFileSync(native_search_time, ["128"], { encoding: "utf8" }));
for (const [name, program] of [["SIMD", "search_time"], ["without SIMD", "search_time_without_simd"]]) {
    searches[`node, ${name}`] = milliseconds(execFileSync(
        process.execPath, ["--no-experimental-fetch", `${build}/${program}.js`], { encoding: "utf8" }));
}

const WITHOUT_SIMD = "WebAssembly.validate = () => false;\n";
for (const engine of ENGINES) {
    const browser = await launch({ engine });
    const version = await browser.version();
    try {
        // The search alone: the module that prints its best of 5, in a page of its origin.
        const modules = await serve(build);
        for (const [name, program] of [["SIMD", "search_time"], ["without SIMD", "search_time_without_simd"]]) {
            const context = await browser.createBrowserContext();
            const page = await context.newPage();
            await page.goto(`${modules.origin}/${program}.js`);
            const printed = await page.evaluate((source) => new Promise((resolve) => {
                const log = console.log;
                console.log = (text) => {
                    if (/^\d+ [\d.]+$/.test(String(text))) {
                        resolve(String(text));
                    }
                    log(text);
                };
                const script = document.createElement("script");
                script.src = source;
                document.head.append(script);
            }), `/${program}.js`);
            searches[`${version}, ${name}`] = milliseconds(printed);
            await context.close();
        }
        await modules.stop();

        if (process.env.SEARCH_ONLY) {
            continue;
        }
        // The page: Enter to the next prompt, best of 5, timed in the page from the key's
        // event to the prompt's row on the screen, and awaited there: asking the page again and
        // again would take a core from the search on a machine of two. Then five first visits,
        // each with a host and a profile of its own, to the visible prompt.
        for (const [name, before_page] of [["SIMD", ""], ["without SIMD", WITHOUT_SIMD]]) {
            const site = await serve(`${build}/site`, { before_page });
            const context = await browser.createBrowserContext();
            const page = await context.newPage();
            await page.goto(`${site.origin}/`);
            await wait_for_screen(page, screen_ends_with(PROMPT.trimEnd()));
            await start_terminal(page);
            // The number searched, and 1, whose search takes no time: what the page's path
            // from the key to the prompt costs by itself.
            for (const number of [NUMBER, "1"]) {
                const times = [];
                for (let run = 0; run < 5; ++run) {
                    await type(page, number);
                    await page.evaluate(() => {
                        const rows = document.querySelector(".xterm-rows");
                        const timing = (globalThis.timing_by_bench = {});
                        timing.shown = new Promise((resolve) => {
                            timing.resolve = resolve;
                        });
                        document.addEventListener("keydown", (event) => {
                            if (event.key === "Enter") {
                                timing.enter = performance.now();
                            }
                        }, { capture: true, once: true });
                        // Done once the last row that holds anything is a prompt again.
                        const observer = new MutationObserver(() => {
                            const shown = [...rows.children].map((row) => row.textContent.trim())
                                .filter((text) => text !== "");
                            if (timing.enter && shown.at(-1) === "Zahl:") {
                                timing.resolve(performance.now() - timing.enter);
                                observer.disconnect();
                            }
                        });
                        observer.observe(rows, { childList: true, subtree: true, characterData: true });
                    });
                    await page.keyboard.press("Enter");
                    times.push(await page.evaluate(() => globalThis.timing_by_bench.shown));
                }
                pages[`${version}, ${name}${number === NUMBER ? "" : `, n = ${number}`}`] = best(times);
            }
            await context.close();
            await site.stop();
        }
        const prompt_times = [];
        const first_visit_bytes = [];
        for (let visit = 0; visit < 5; ++visit) {
            const site = await serve(`${build}/site`);
            const context = await browser.createBrowserContext();
            const page = await context.newPage();
            await page.goto(`${site.origin}/`);
            await wait_for_screen(page, screen_ends_with(PROMPT.trimEnd()));
            prompt_times.push(await page.evaluate(() => {
                const [navigation] = performance.getEntriesByType("navigation");
                return performance.now() - navigation.startTime;
            }));
            await value_in_page(page, () => document.documentElement.dataset.offline === "ready", 20);
            first_visit_bytes.push(site.served.reduce((sum, file) => sum + (file.bytes || 0), 0));
            await context.close();
            await site.stop();
        }
        first_prompts[version] = { prompt: median(prompt_times), bytes: median(first_visit_bytes) };
    } finally {
        await close_browser(browser);
    }
}

const native = searches["native, 128-bit lanes"];
console.log(`search for ${NUMBER}, best of 5 runs:`);
for (const [name, time] of Object.entries(searches)) {
    console.log(`  ${name.padEnd(32)} ${time.toFixed(0).padStart(6)} ms  ${(time / native).toFixed(2)} x native`);
}
console.log(`the page, from Enter to the next prompt, best of 5 (and against the search alone):`);
for (const [name, time] of Object.entries(pages)) {
    const against = name in searches
        ? `  ${(time / native).toFixed(2)} x native  ${(time / searches[name]).toFixed(2)} x the search alone`
        : "  (the page's own cost)";
    console.log(`  ${name.padEnd(38)} ${time.toFixed(0).padStart(6)} ms${against}`);
}
console.log("first visits, median of 5: navigation to the visible prompt; bytes from the host, gzip, the service worker's copy included");
for (const [version, { prompt, bytes }] of Object.entries(first_prompts)) {
    console.log(`  ${version.padEnd(32)} ${prompt.toFixed(0).padStart(6)} ms  ${bytes} bytes`);
}
const bytes = (file) => readFileSync(`${build}/site/${file}`);
for (const program of ["teilermenge", "teilermenge-without-simd"]) {
    const sizes = [`${program}.wasm`, `${program}.js`].map((file) =>
        `${file} ${bytes(file).length} bytes (${gzipSync(bytes(file), { level: 9 }).length} gzip)`);
    console.log(`module: ${sizes.join(", ")}`);
}
