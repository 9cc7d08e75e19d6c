// The web page in one engine (ENGINE: Chromium, Firefox ESR or WebKitGTK), served on
// 127.0.0.1: the dialog on the page's terminal with real key events, the program's end and a
// new run, the page's limits (nothing from or to another origin), offline use, installability,
// the program without SIMD, and a phone.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { appendFileSync, cpSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { createRequire } from "node:module";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { KnownDevices } from "puppeteer-core";

import {
    BAD_INPUT, END, ENDED, ENGINE, INTRO, PROMPT, RANGE, close_browser, control, launch, screen,
    screen_ends_with, start_terminal, type, wait_for_screen, watch,
} from "./browser.mjs";
import { serve } from "./serve.mjs";
import { NARROWEST, PAGE_RECORDER } from "./webkit.mjs";

const SITE = process.env.SITE;
// For a second version of the site: the sources' service worker template and CMake.
const SOURCE_DIR = process.env.SOURCE_DIR;
const CMAKE = process.env.CMAKE || "cmake";
const LARGEST_DIVISORS = " 1 3 5 15 17 51 85 255 257 771 1285 3855 4369 13107 21845 65535 65537" +
    " 196611 327685 983055 1114129 3342387 5570645 16711935 16843009 50529027" +
    " 84215045 252645135 286331153 858993459 1431655765 4294967295";

// What each engine's driver cannot do, said where a test leaves it out.
const CHROMIUM = ENGINE === "chromium";
const WEBKIT = ENGINE === "webkit";

// In WebKit a recorder before the page's own script stands in for the console that WebDriver
// does not see; a script to run before the page's own goes there too.
// Every host stops with the tests at the latest, whatever their outcome: an open one would
// keep the tests' process from ending.
const hosts = new Set();
async function serve_site(options = {}) {
    const before_page = (WEBKIT ? PAGE_RECORDER : "") + (options.before_page || "");
    const started = await serve(SITE, { ...options, before_page });
    hosts.add(started);
    return started;
}

let browser;
let host;

before(async () => {
    browser = await launch();
    console.log(`engine: ${await browser.version()}`);
    host = await serve_site();
});

// Whatever a test's outcome, the browser and every host end with the tests, so that a failure
// never leaves the process waiting on them.
after(async () => {
    try {
        if (browser) {
            await close_browser(browser);
        }
    } finally {
        await Promise.all([...hosts].map((started) => started.stop()));
    }
});

// A host of the site that stops with the test that started it, whether it passes or not.
async function serve_for(t, options) {
    const started = await serve_site(options);
    t.after(() => started.stop());
    return started;
}

// The page's dedicated workers, which run the program, once they have settled to a count.
// WebDriver does not see a page's workers: in WebKit the count is not checked.
async function wait_for_workers(page, count, seconds = 5) {
    if (WEBKIT) {
        return;
    }
    const deadline = Date.now() + seconds * 1000;
    while (page.workers().length !== count) {
        if (Date.now() > deadline) {
            throw new Error(`${page.workers().length} workers instead of ${count}`);
        }
        await new Promise((resolve) => setTimeout(resolve, 20));
    }
}

const WITHOUT_SIMD = "WebAssembly.validate = () => false;\n";

// A page in a browser profile of its own (no service worker or cache from another test), with
// the program that this browser runs, or the one without SIMD where the feature detection is
// made to fail. A script given runs before the page's own, served with it by a host of its own
// (WebKit's driver has no script before a page, and Firefox's runs in a realm where deleting a
// global changes nothing for the page). Chromium installs nothing from an incognito profile: a
// page that must be installable opens in the browser's own profile, with a host (an origin) of
// its own. WebKit's driver emulates no phone: its window takes the phone's size. The terminal
// starts, as at a user's first key, unless the test is about the screen before it.
async function open_page({ without_simd = false, device = null, at = host, installable = false,
                           media = [], until_prompt = true, terminal = true, before_page = "",
                           in_browser = browser, viewport = { width: 800, height: 480 } } = {}) {
    const script = (without_simd ? WITHOUT_SIMD : "") + before_page;
    let own_host = null;
    if (script) {
        own_host = await serve_site({ before_page: script });
        at = own_host;
    }
    const context = installable ? in_browser.defaultBrowserContext() : await in_browser.createBrowserContext();
    const page = await context.newPage();
    if (device && !WEBKIT) {
        await page.emulate(device);
    } else {
        await page.setViewport(device ? device.viewport : viewport);
    }
    if (media.length > 0) {
        await page.emulateMediaFeatures(media);
    }
    const seen = watch(page);
    const served_before = at.served.length;
    await page.goto(`${at.origin}/`);
    if (until_prompt) {
        await wait_for_screen(page, screen_ends_with(PROMPT.trimEnd()));
        if (terminal) {
            await start_terminal(page);
        }
    }
    const close = async () => {
        await (installable ? page.close() : context.close());
        await own_host?.stop();
    };
    // What the host served this page, whose requests the host also sees for a worker.
    const served = () => at.served.slice(served_before);
    return { close, page, seen, origin: at.origin, served };
}

// What every page must keep to: no request to another origin, nothing in the console.
async function close_page({ close, seen, origin }) {
    await close();
    assert.deepEqual(seen.requests.filter((url) => !url.startsWith(`${origin}/`)), []);
    assert.deepEqual(seen.errors, []);
}

const start = `${INTRO}\n${RANGE}\n`;

// How many prompts the screen shows, the last one waiting with its blank trimmed.
function prompts(shown) {
    return shown.split(PROMPT.trimEnd()).length - 1;
}

// The screen's text with its rows joined and without blanks, which a row that wraps loses at
// its end: for the long lists that wrap on a narrow terminal.
function unwrapped(shown) {
    return shown.replaceAll(/[\n ]/g, "");
}

describe("the dialog on the page's terminal", () => {
    test("a whole dialog, exactly as a terminal shows it", async () => {
        const opened = await open_page();
        const { page } = opened;
        assert.equal(await screen(page), `${start}${PROMPT.trimEnd()}`);
        await type(page, "6\r");
        // The answer first: keys typed before it would be echoed ahead of it, as on a terminal.
        await wait_for_screen(page, screen_ends_with(`Teilermenge: 1 2 3 6\n${PROMPT.trimEnd()}`));
        await type(page, "4294967294\r");
        await wait_for_screen(page, (shown) => prompts(shown) === 3);
        await type(page, "12abc\r");
        await wait_for_screen(page, screen_ends_with(BAD_INPUT));
        assert.equal(await screen(page), `${start}${PROMPT}6\nTeilermenge: 1 2 3 6\n` +
            `${PROMPT}4294967294\nTeilermenge: 1 2 2147483647 4294967294\n` +
            `${PROMPT}12abc\nTeilermenge: 1 2 3 4 6 12\n${PROMPT}${BAD_INPUT}`);
        if (process.env.SCREENSHOT && !WEBKIT) {
            await page.screenshot({ path: process.env.SCREENSHOT });
        }
        await page.keyboard.press("Enter");
        await wait_for_screen(page, screen_ends_with(`${BAD_INPUT}\n${ENDED}`));
        await close_page(opened);
    });

    test("Backspace edits the line, an umlaut among it, before Enter hands it over", async () => {
        const opened = await open_page();
        const { page } = opened;
        await edit_a_line(page);
        await wait_for_screen(page, screen_ends_with(`${PROMPT}12\nTeilermenge: 1 2 3 4 6 12\n${PROMPT.trimEnd()}`));
        // Ctrl-U takes back the whole line.
        await type(page, "99");
        await control(page, "KeyU");
        await type(page, "0\r");
        await wait_for_screen(page, screen_ends_with(`${PROMPT}0\n${END}`));
        await close_page(opened);
    });

    test("pasted lines become lines, answered in turn", async () => {
        const opened = await open_page();
        const { page } = opened;
        // Into the real clipboard, which a page may write to only in answer to a real click.
        await page.evaluate((text) => {
            document.querySelector(".xterm-screen").addEventListener("click", () => {
                navigator.clipboard.writeText(text).then(() => {
                    document.documentElement.dataset.copied = "yes";
                });
            }, { once: true });
        }, "6 10\n7\n");
        await page.click(".xterm-screen");
        await page.waitForFunction(() => document.documentElement.dataset.copied === "yes", { timeout: 5000 });
        await page.keyboard.down("Control");
        await page.keyboard.down("Shift");
        await page.keyboard.press("KeyV");
        await page.keyboard.up("Shift");
        await page.keyboard.up("Control");
        await wait_for_screen(page, (shown) => shown.includes("1 7\n"));
        await type(page, "0\r");
        await wait_for_screen(page, screen_ends_with(END));
        const shown = await screen(page);
        assert.ok(shown.startsWith(`${start}${PROMPT}6 10\n`), shown);
        assert.ok(shown.includes(`Teilermenge: 1 2 3 6\n${PROMPT}Teilermenge: 1 2 5 10\n`), shown);
        assert.ok(shown.endsWith(`Teilermenge: 1 7\n${PROMPT}0\n${END}`), shown);
        await close_page(opened);
    });

    test("Ctrl-D on an empty line is the end of input", async () => {
        const opened = await open_page();
        const { page } = opened;
        await control(page, "KeyD");
        await wait_for_screen(page, screen_ends_with(`${PROMPT}${BAD_INPUT}`));
        assert.equal(await screen(page), `${start}${PROMPT}${BAD_INPUT}`);
        await close_page(opened);
    });

    test("Ctrl-D after digits hands them over; a second one is the end of input", async () => {
        const opened = await open_page();
        const { page } = opened;
        // The number ends at the end of input, which nothing read before may stand in for.
        await type(page, "12");
        await control(page, "KeyD");
        await control(page, "KeyD");
        await wait_for_screen(page, screen_ends_with(BAD_INPUT));
        assert.equal(await screen(page),
                     `${start}${PROMPT}12Teilermenge: 1 2 3 4 6 12\n${PROMPT}${BAD_INPUT}`);
        await close_page(opened);
    });

    test("Ctrl-C at the prompt ends the program at once", async () => {
        const opened = await open_page();
        const { page } = opened;
        await type(page, "12");
        await control(page, "KeyC");
        await wait_for_screen(page, screen_ends_with(`${PROMPT}12^C\n${ENDED}`));
        await close_page(opened);
    });

    test("the key wait takes one key, an arrow or an umlaut, and the program ends", async () => {
        const opened = await open_page();
        const { page } = opened;
        for (const press_key of [(p) => p.keyboard.press("ArrowUp"), press_umlaut]) {
            await type(page, "0\r");
            await wait_for_screen(page, screen_ends_with(`${PROMPT}0\n${END}`));
            await press_key(page);
            await wait_for_screen(page, screen_ends_with(`${END}\n${ENDED}`));
            // Any key starts a new run.
            await page.keyboard.press("x");
            await wait_for_screen(page, screen_ends_with(`${ENDED}\n${start}${PROMPT.trimEnd()}`));
        }
        await close_page(opened);
    });

    test("a new run by a key, and by the button a touch screen needs", async () => {
        const opened = await open_page();
        const { page } = opened;
        assert.equal(await page.$eval("#restart", (button) => button.hidden), true);
        await control(page, "KeyC");
        await wait_for_screen(page, screen_ends_with(ENDED));
        assert.equal(await page.$eval("#restart", (button) => button.hidden), false);
        await page.click("#restart");
        await wait_for_screen(page, screen_ends_with(`${ENDED}\n${start}${PROMPT.trimEnd()}`));
        assert.equal(await page.$eval("#restart", (button) => button.hidden), true);
        // The terminal has the keys again.
        await type(page, "7\r");
        await wait_for_screen(page, screen_ends_with(`Teilermenge: 1 7\n${PROMPT.trimEnd()}`));
        // The page's own Ctrl-C, for keyboards that have no Ctrl.
        await page.click("#interrupt");
        await wait_for_screen(page, screen_ends_with(`${PROMPT}^C\n${ENDED}`));
        await close_page(opened);
    });

    test("answers that come one after another are drawn at most 20 times a second", async () => {
        const opened = await open_page();
        const { page } = opened;
        await page.evaluate(() => {
            const drawn = (globalThis.drawn_by_test = { enter: Infinity, times: [] });
            const rows = document.querySelector(".xterm-rows");
            // Each change of the rows, with the time of the frame that draws it, up to the one
            // that shows the last answer.
            const observer = new MutationObserver(() => {
                drawn.times.push([performance.now(), document.timeline.currentTime]);
                if (/Teilermenge:\s1\s7/.test(rows.textContent)) {
                    observer.disconnect();
                }
            });
            observer.observe(rows, { childList: true, subtree: true, characterData: true });
            document.addEventListener("keydown", (event) => {
                if (event.key === "Enter") {
                    drawn.enter = performance.now();
                }
            }, { capture: true });
        });
        // Twenty searches of some milliseconds each, from one line, then 7's.
        const prime = "399999959";
        await type(page, `${Array(20).fill(prime).join(" ")} 7\r`);
        await wait_for_screen(page, screen_ends_with(
            `Teilermenge: 1 ${prime}\n${PROMPT}Teilermenge: 1 7\n${PROMPT.trimEnd()}`), 60);
        const { enter, times } = await page.evaluate(() => globalThis.drawn_by_test);
        const after_enter = times.filter(([time]) => time >= enter);
        const drawings = new Set(after_enter.map(([, frame]) => frame)).size;
        const span = after_enter.at(-1)[0] - enter;
        // One drawing for each 50 ms begun, and one each for the echo of Enter, the first answer
        // and the end.
        assert.ok(drawings <= Math.ceil(span / 50) + 3, `${drawings} drawings in ${span.toFixed(0)} ms, ` +
                  `at ${after_enter.map(([time]) => (time - enter).toFixed(0)).join(" ")} ms`);
        await close_page(opened);
    });
});

// The held output's clock, given to the page before its script runs: the delay of each drawing
// it asks for, and, while drawing.held, the drawing itself held back until the test lets it go.
// Whatever the page must draw at once, it draws without this clock's timer.
const DRAWING_SEEN = `
globalThis.drawing = { held: false, waiting: [], delays: [] };
globalThis.teilermenge_output_clock = {
    now: () => performance.now(),
    set_timer(callback, delay) {
        drawing.delays.push(delay);
        if (drawing.held) {
            drawing.waiting.push(callback);
            return -drawing.waiting.length;
        }
        return setTimeout(callback, delay);
    },
    clear_timer(timer) {
        if (timer > 0) {
            clearTimeout(timer);
        }
    },
};
globalThis.let_drawing_go = () => {
    drawing.held = false;
    drawing.waiting.splice(0).forEach((callback) => callback());
};
`;

describe("the program's output, drawn in order and in time", () => {
    test("held output comes before the echo of a key typed while it waits", async () => {
        const opened = await open_page({ without_simd: true, before_page: DRAWING_SEEN });
        const { page } = opened;
        const prime = "4294967291";
        await page.evaluate(() => { globalThis.drawing.held = true; });
        await type(page, `${prime}\r`);
        // The search goes on for seconds without SIMD; what it wrote first waits to be drawn.
        await page.waitForFunction(() => globalThis.drawing.waiting.length > 0, { timeout: 10000 });
        await type(page, "7");
        await page.evaluate(() => globalThis.let_drawing_go());
        const shown = await wait_for_screen(page, screen_ends_with(`${prime}\n${PROMPT.trimEnd()}`), 60);
        const answer = shown.split("\n").at(-2);
        assert.ok([`Teilermenge:7 1 ${prime}`, `Teilermenge: 17 ${prime}`].includes(answer), answer);
        await close_page(opened);
    });

    test("output after a pause is drawn at once", async () => {
        const opened = await open_page({ before_page: DRAWING_SEEN });
        const { page } = opened;
        // More than the 50 ms since the prompt was drawn.
        await new Promise((resolve) => { setTimeout(resolve, 200); });
        await page.evaluate(() => { globalThis.drawing.delays = []; });
        await type(page, "6\r");
        await wait_for_screen(page, screen_ends_with(`Teilermenge: 1 2 3 6\n${PROMPT.trimEnd()}`));
        const delays = await page.evaluate(() => globalThis.drawing.delays);
        assert.ok(delays.length > 0 && delays[0] === 0, `drawn after ${delays.join(", ")} ms`);
        await close_page(opened);
    });

    test("held output is drawn before a prompt, the key wait and the end", async () => {
        const opened = await open_page({ before_page: DRAWING_SEEN });
        const { page } = opened;
        await page.evaluate(() => { globalThis.drawing.held = true; });
        await type(page, "6\r");
        await wait_for_screen(page, screen_ends_with(`${PROMPT}6\nTeilermenge: 1 2 3 6\n${PROMPT.trimEnd()}`), 10);
        await type(page, "0\r");
        await wait_for_screen(page, screen_ends_with(`${PROMPT}0\n${END}`), 10);
        await page.keyboard.press("x");
        await wait_for_screen(page, screen_ends_with(`${END}\n${ENDED}`), 10);
        await close_page(opened);
    });
});

// A line edited before Enter: 61, Backspace, an umlaut, two Backspaces, then 12 and Enter.
async function edit_a_line(page) {
        await type(page, "61");
        await page.keyboard.press("Backspace");
        await press_umlaut(page);
        await wait_for_screen(page, screen_ends_with(`${PROMPT}6\u00e4`));
        await page.keyboard.press("Backspace");
        await page.keyboard.press("Backspace");
        await type(page, "12\r");
}

// ä as a German keyboard types it: WebDriver types any character; puppeteer's keyboard on
// Chromium knows only a US layout, so the key event goes through CDP there.
async function press_umlaut(page) {
    if (!CHROMIUM) {
        await page.keyboard.press("\u00e4");
        return;
    }
    const session = await page.createCDPSession();
    const key = { key: "\u00e4", code: "Quote", windowsVirtualKeyCode: 222 };
    await session.send("Input.dispatchKeyEvent", { type: "keyDown", text: "\u00e4", ...key });
    await session.send("Input.dispatchKeyEvent", { type: "keyUp", ...key });
    await session.detach();
}

describe("long searches, with the program without SIMD", () => {
    const prime = "4294967291";

    // Starts the search for a large prime, some seconds long here, once its first divisor shows;
    // or as many searches for it, one after the other, from one line.
    async function search_the_prime(page, searches = 1) {
        await type(page, `${Array(searches).fill(prime).join(" ")}\r`);
        await wait_for_screen(page, screen_ends_with("Teilermenge: 1"));
    }

    test("the page answers and echoes during the search, and Ctrl-C ends it at once", async () => {
        const opened = await open_page({ without_simd: true });
        const { page } = opened;
        // Three searches, so that Ctrl-C still lands in one on a machine busy enough to slow
        // the browser's driver more than the search.
        await search_the_prime(page, 3);
        const asked = Date.now();
        await page.evaluate(() => document.title);
        assert.ok(Date.now() - asked < 1000, "the page took a second to answer");
        // Echoed on the line that the search is still writing, and Ctrl-C right after, before
        // the search could have found the prime itself (in the slowest engine's driver, a wait
        // for the echo in between could miss the moment).
        await type(page, "7");
        await control(page, "KeyC");
        const ending = `^C\n${ENDED}`;
        const shown = await wait_for_screen(page, (text) => text.endsWith(ending) &&
            /Teilermenge: 17?$/.test(text.slice(0, -ending.length)), 2);
        assert.ok(shown.includes("Teilermenge: 17"), "7 was not echoed on a search's line");
        // The program itself has ended, not only its output: no worker searches on unseen.
        await wait_for_workers(page, 0);
        await close_page(opened);
    });

    test("a new run reads none of the lines typed ahead in the run before", async () => {
        const opened = await open_page({ without_simd: true });
        const { page } = opened;
        await search_the_prime(page);
        await type(page, "6\r");
        await control(page, "KeyC");
        await wait_for_screen(page, screen_ends_with(ENDED));
        await page.click("#restart");
        await wait_for_screen(page, screen_ends_with(`${ENDED}\n${start}${PROMPT.trimEnd()}`));
        await type(page, "7\r");
        await wait_for_screen(page, screen_ends_with(`Teilermenge: 1 7\n${PROMPT.trimEnd()}`));
        assert.ok((await screen(page)).endsWith(
            `${ENDED}\n${start}${PROMPT}7\nTeilermenge: 1 7\n${PROMPT.trimEnd()}`));
        await wait_for_workers(page, 1);
        await close_page(opened);
    });

    test("lines typed ahead wait their turn; the rest goes with the key", async () => {
        const opened = await open_page({ without_simd: true });
        const { page } = opened;
        await search_the_prime(page);
        // Echoed at once, read once the search is done; x is the key, yz go with it.
        await type(page, "6\r0\rxyz");
        await wait_for_screen(page, screen_ends_with(ENDED), 60);
        assert.ok((await screen(page)).endsWith(
            `Teilermenge: 16\n0\nxyz ${prime}\n${PROMPT}Teilermenge: 1 2 3 6\n${PROMPT}${END}\n${ENDED}`));
        // Nothing of it reaches the next run.
        await page.keyboard.press("Enter");
        await wait_for_screen(page, screen_ends_with(`${ENDED}\n${start}${PROMPT.trimEnd()}`));
        await type(page, "5\r");
        await wait_for_screen(page, screen_ends_with(`${PROMPT}5\nTeilermenge: 1 5\n${PROMPT.trimEnd()}`));
        await close_page(opened);
    });

    test("the program without SIMD is the one loaded, and gives the same dialog", async () => {
        const opened = await open_page({ without_simd: true });
        const { page } = opened;
        await type(page, "4294967295\r");
        const shown = await wait_for_screen(page, (s) => prompts(s) === 2, 60);
        assert.ok(unwrapped(shown).endsWith(unwrapped(`Teilermenge:${LARGEST_DIVISORS}${PROMPT}`)), shown);
        // As the host saw it, without the service worker's copies, which it asks for with
        // "Cache-Control: max-age=0" (a fetch that must check with the host): the worker's
        // requests are not the page's in every engine's driver.
        const programs = opened.served()
            .filter((file) => file.path.endsWith(".wasm") && file.asked !== "max-age=0")
            .map((file) => file.path);
        assert.deepEqual(programs, ["/teilermenge-without-simd.wasm"]);
        await close_page(opened);
    });
});

// The node of the accessibility tree with the role and name given, or undefined.
function find_in_tree(node, role, name) {
    if (node.role === role && node.name === name) {
        return node;
    }
    for (const child of node.children || []) {
        const found = find_in_tree(child, role, name);
        if (found) {
            return found;
        }
    }
    return undefined;
}

// Where a text's lines break, as the page lays it out: the characters on either side of each
// break.
function line_breaks(page, selector) {
    return page.$eval(selector, (element) => {
        const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
        const range = document.createRange();
        const before = [];
        let top = null;
        let previous = "";
        for (let text = walker.nextNode(); text !== null; text = walker.nextNode()) {
            for (let i = 0; i < text.length; i++) {
                range.setStart(text, i);
                range.setEnd(text, i + 1);
                // The character's own box, the last: WebKit gives an empty one at the end of the
                // line before for a character that begins a line.
                const rects = range.getClientRects();
                if (rects.length === 0) {
                    continue;
                }
                const box = rects[rects.length - 1];
                if (top !== null && box.top > top + 1 && previous !== "\n") {
                    before.push(previous + text.data[i]);
                }
                top = box.top;
                previous = text.data[i];
            }
        }
        return before;
    });
}

// The focused element's ring: its outline's style and width.
function focus_ring(page) {
    return page.evaluate(() => {
        const style = getComputedStyle(document.activeElement);
        return [style.outlineStyle, style.outlineWidth];
    });
}

// Whether every word and number of a dialog stays whole on the terminal's rows: the words of
// the rows, in turn, are the dialog's own, and the rows read by assistive technology are the
// screen's. Once the page has shown them, which after a change of width may take a moment.
async function assert_whole_words(page, dialog, width) {
    const words = (text) => text.split(/\s+/).filter((word) => word !== "");
    const rows = () => page.evaluate(() => [".xterm-rows > div", ".xterm-accessibility-tree > div"].map(
        (selector) => Array.from(document.querySelectorAll(selector),
                                 (row) => row.textContent.replace(/\u00a0/g, " ").trimEnd())
            .filter((row) => row !== "")));
    const whole = ([shown, read]) => words(shown.join("\n")).join(" ") === words(dialog).join(" ") &&
        read.join("\n") === shown.join("\n");
    const deadline = Date.now() + 10000;
    let seen = await rows();
    while (!whole(seen) && Date.now() < deadline) {
        await new Promise((resolve) => { setTimeout(resolve, 100); });
        seen = await rows();
    }
    const [shown, read] = seen;
    assert.deepEqual(words(shown.join("\n")), words(dialog), `${width} pixels:\n${shown.join("\n")}`);
    assert.deepEqual(shown.filter((row) => row.startsWith(" ")), [], `${width} pixels: rows begin with a word`);
    assert.equal(read.join("\n"), shown.join("\n"), `${width} pixels, read`);
}

// The text of every row from the first to the last that shows something, selected by the
// mouse, and what a copy of it gives.
async function copy_of_the_screen(page) {
    const [from, to] = await page.$$eval(".xterm-rows > div", (rows) => {
        const shown = rows.filter((row) => row.textContent.trim() !== "");
        const first = shown[0].getBoundingClientRect();
        const last = shown[shown.length - 1].getBoundingClientRect();
        const right = document.querySelector(".xterm-screen").getBoundingClientRect().right;
        return [[first.left + 1, first.top + first.height / 2], [right - 1, last.top + last.height / 2]];
    });
    await page.mouse.move(...from);
    await page.mouse.down();
    await page.mouse.move(...to, { steps: 5 });
    await page.mouse.up();
    // The copy event as the browser sends it, with a stand-in for the clipboard: Firefox lets
    // no page's script write into a clipboard of its own making.
    return page.evaluate(() => {
        let copied = null;
        const event = new Event("copy", { bubbles: true, cancelable: true });
        Object.defineProperty(event, "clipboardData", {
            value: { setData: (type, text) => { copied = type === "text/plain" ? text : copied; } },
        });
        document.querySelector(".xterm-helper-textarea").dispatchEvent(event);
        return copied;
    });
}

describe("for every user: keyboard, screen readers, reduced motion, phones, old browsers", () => {
    // WebKit's narrowest window is wider than a phone; its driver here moves no mouse.
    test("every word and number whole on narrow rows and after a turn; a copy as written", async () => {
        const divisors_of_360 = Array.from({ length: 360 }, (_, i) => i + 1).filter((d) => 360 % d === 0);
        const dialog = `${start}${PROMPT}360\nTeilermenge: ${divisors_of_360.join(" ")}\n` +
            `${PROMPT}4294967295\nTeilermenge:${LARGEST_DIVISORS}\n${PROMPT}`;
        const widths = WEBKIT ? [NARROWEST] : [320, 360];
        const opened = await open_page({ viewport: { width: widths[0], height: 640 } });
        const { page } = opened;
        await type(page, "360\r");
        await wait_for_screen(page, (s) => prompts(s) === 2);
        await type(page, "4294967295\r");
        await wait_for_screen(page, (s) => prompts(s) === 3);
        // The terminal's width, once it has taken a new one.
        const screen_width = () => page.$eval(".xterm-screen", (element) => element.getBoundingClientRect().width);
        const resize = async (viewport) => {
            const before = await screen_width();
            await page.setViewport(viewport);
            await page.waitForFunction((was) => document.querySelector(".xterm-screen").getBoundingClientRect().width !== was,
                                       { timeout: 5000 }, before);
        };
        for (const width of widths) {
            if (width !== widths[0]) {
                await resize({ width, height: 640 });
            }
            await assert_whole_words(page, dialog, width);
            if (!WEBKIT) {
                assert.equal(await copy_of_the_screen(page), dialog);
            }
        }
        // The phone turns: wider rows, broken anew.
        await resize({ width: 800, height: 480 });
        await assert_whole_words(page, dialog, 800);
        await close_page(opened);
    });

    test("a line typed across a row's end shows whole words as it is edited", async () => {
        const opened = await open_page({ viewport: { width: WEBKIT ? NARROWEST : 320, height: 640 } });
        const { page } = opened;
        const typed = "6 ".repeat(25);
        await type(page, typed);
        for (let i = 0; i < 3; i++) {
            await page.keyboard.press("Backspace");
        }
        await type(page, "7");
        const line = `${typed.slice(0, -3)}7`;
        const words = (text) => text.split(/\s+/).filter((word) => word !== "");
        const expected = `${PROMPT.trimEnd()} ${line}`;
        const shown = await wait_for_screen(page, (s) => words(s).slice(-words(expected).length).join(" ") === expected);
        assert.ok(shown.split("\n").length > start.split("\n").length, shown);
        assert.deepEqual(shown.split("\n").filter((row) => row.startsWith(" ")), [], shown);
        await page.keyboard.press("Enter");
        await wait_for_screen(page, screen_ends_with(`Teilermenge: 1 67\n${PROMPT.trimEnd()}`));
        await close_page(opened);
    });

    test("keys that take back characters at a row's end erase the character there", async () => {
        const opened = await open_page({ viewport: { width: WEBKIT ? NARROWEST : 320, height: 640 } });
        const { page } = opened;
        // The line as the screen shows it after the last prompt, without blanks: a number
        // shows whole, whichever rows it takes.
        const shows = (line) => wait_for_screen(page, (shown) =>
            shown.slice(shown.lastIndexOf(PROMPT.trimEnd()) + PROMPT.length - 1).replaceAll(/\s/g, "") === line);
        // The row's width, from the digit that no longer fits after the prompt: the number
        // moves to the next row whole.
        let digits = "";
        let columns = 0;
        while (columns === 0) {
            digits += String(digits.length % 10);
            await type(page, digits.at(-1));
            const shown = await shows(digits);
            if (!shown.split("\n").at(-1).startsWith(PROMPT.trimEnd())) {
                columns = PROMPT.length + digits.length - 1;
            }
        }
        // The prompt's row full, then Backspace.
        await control(page, "KeyU");
        let line = "1234567890".repeat(8).slice(0, columns - PROMPT.length);
        await type(page, line);
        await shows(line);
        await page.keyboard.press("Backspace");
        line = line.slice(0, -1);
        await shows(line);
        await type(page, "xy");
        line += "xy";
        await shows(line);
        // The number's own row full, then Backspace; and one more, which goes on to the next
        // row, taken back with the one before it.
        const more = "1234567890".repeat(8).slice(0, columns - line.length);
        await type(page, more);
        line += more;
        await shows(line);
        await page.keyboard.press("Backspace");
        line = line.slice(0, -1);
        await shows(line);
        await type(page, "zw");
        await shows(`${line}zw`);
        await page.keyboard.press("Backspace");
        await page.keyboard.press("Backspace");
        await shows(line);
        await type(page, "q");
        line += "q";
        await shows(line);
        // Ctrl-U takes the line back across its rows, and what is typed then is handed over.
        await control(page, "KeyU");
        await shows("");
        await type(page, "12\r");
        await wait_for_screen(page, screen_ends_with(`${PROMPT}12\nTeilermenge: 1 2 3 4 6 12\n${PROMPT.trimEnd()}`));
        await close_page(opened);
    });

    test("Tab is a key of the dialog; Escape, then Tab, reaches the buttons", async () => {
        const opened = await open_page();
        const { page } = opened;
        const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.className);
        await type(page, "1");
        await page.keyboard.press("Tab");
        await type(page, "2");
        await wait_for_screen(page, screen_ends_with(`${PROMPT}1 2`));
        assert.equal(await focused(), "xterm-helper-textarea");
        // The page says how, and the terminal's input names the hint for screen readers.
        assert.equal(await page.$eval("#keys", (hint) => hint.textContent),
                     "Esc, dann Tab: zu den Schaltfl\u00e4chen");
        assert.equal(await page.$eval(".xterm-helper-textarea",
                                      (input) => input.getAttribute("aria-describedby")), "keys");
        await page.keyboard.press("Escape");
        await page.keyboard.press("Tab");
        assert.equal(await focused(), "interrupt");
        assert.deepEqual(await focus_ring(page), ["solid", "2px"]);
        // A button pressed by keyboard gives the keys back to the terminal.
        await page.keyboard.press("Enter");
        await wait_for_screen(page, screen_ends_with(`${PROMPT}1 2^C\n${ENDED}`));
        assert.equal(await focused(), "xterm-helper-textarea");
        // Once the program has ended, Escape starts nothing, as the notice says: Escape, then
        // Tab, reaches "Neu starten", and Enter there starts the program anew.
        await page.keyboard.press("Escape");
        await page.keyboard.press("Tab");
        assert.equal(await focused(), "restart");
        assert.deepEqual(await focus_ring(page), ["solid", "2px"]);
        assert.ok((await screen(page)).endsWith(ENDED), await screen(page));
        await page.keyboard.press("Enter");
        await wait_for_screen(page, screen_ends_with(`${ENDED}\n${start}${PROMPT.trimEnd()}`));
        assert.equal(await focused(), "xterm-helper-textarea");
        // Only a Tab right after Escape leaves: with another key between them, Tab is a key of
        // the dialog again.
        await page.evaluate(() => document.querySelector(".xterm-helper-textarea").focus());
        await page.keyboard.press("Escape");
        await type(page, "7");
        await page.keyboard.press("Tab");
        assert.equal(await focused(), "xterm-helper-textarea");
        // Shift-Tab leaves backwards.
        await page.keyboard.down("Shift");
        await page.keyboard.press("Tab");
        await page.keyboard.up("Shift");
        assert.notEqual(await focused(), "xterm-helper-textarea");
        await close_page(opened);
    });

    // Chromium emulates the media feature for a page; Firefox takes it as a preference of a
    // browser of its own; WebKit's driver has neither, and there the wish is not tested.
    // Only Chromium's driver reads the accessibility tree.
    test("the terminal is a named region, and blinks only where motion is welcome", async (t) => {
        const wishes = WEBKIT ? [["no-preference", true]] : [["no-preference", true], ["reduce", false]];
        for (const [motion, blinks] of wishes) {
            let in_browser = browser;
            if (ENGINE === "firefox" && motion === "reduce") {
                in_browser = await launch({ firefox_preferences: { "ui.prefersReducedMotion": 1 } });
                t.after(() => close_browser(in_browser));
            }
            const media = CHROMIUM ? [{ name: "prefers-reduced-motion", value: motion }] : [];
            const opened = await open_page({ media, in_browser });
            const { page } = opened;
            await page.waitForFunction(() => document.querySelector(".xterm-cursor") !== null,
                                   { timeout: 30000 });
            assert.equal(await page.$(".xterm-cursor-blink") !== null, blinks, motion);
            if (CHROMIUM) {
                const tree = await page.accessibility.snapshot({ interestingOnly: false });
                assert.ok(find_in_tree(tree, "region", "Terminal"), JSON.stringify(tree).slice(0, 2000));
            }
            await close_page(opened);
        }
    });

    test("on a phone the input does not zoom, and the terminal refits above the keyboard", async () => {
        const phone = KnownDevices["Pixel 5"];
        const opened = await open_page({ device: phone });
        const { page } = opened;
        assert.equal(await page.$eval(".xterm-helper-textarea", (input) => getComputedStyle(input).fontSize),
                     "16px");
        for (const prime of [7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43]) {
            await type(page, `${prime}\r`);
            await wait_for_screen(page, screen_ends_with(`Teilermenge: 1 ${prime}\n${PROMPT.trimEnd()}`));
        }
        const rows = async () => page.$$eval(".xterm-rows > div", (divs) => divs.length);
        const before = await rows();
        // An on-screen keyboard takes the lower half of the screen.
        await page.setViewport({ ...phone.viewport, height: Math.round(phone.viewport.height / 2) });
        await page.waitForFunction((count) => document.querySelectorAll(".xterm-rows > div").length < count,
                                   { timeout: 5000 }, before);
        const bottom = await page.$eval("#terminal", (element) => element.getBoundingClientRect().bottom);
        assert.ok(bottom <= Math.round(phone.viewport.height / 2), `the terminal ends at ${bottom}`);
        assert.ok((await screen(page)).endsWith(PROMPT.trimEnd()), await screen(page));
        // On an iPhone the keyboard shrinks the visual viewport alone, and the layout viewport
        // stays as it was: the terminal follows the visual one.
        await page.setViewport(phone.viewport);
        await page.waitForFunction((count) => document.querySelectorAll(".xterm-rows > div").length >= count,
                                   { timeout: 5000 }, before);
        const third = Math.round(phone.viewport.height / 3);
        await page.evaluate((height) => {
            Object.defineProperty(window.visualViewport, "height", { configurable: true, get: () => height });
            window.visualViewport.dispatchEvent(new Event("resize"));
        }, third);
        const above_keyboard = await page.$eval("#terminal", (element) => element.getBoundingClientRect().bottom);
        assert.ok(above_keyboard <= third, `the terminal ends at ${above_keyboard}`);
        await close_page(opened);
    });

    test("a slow network shows that the program is loading", async (t) => {
        const slow_host = await serve_for(t, { slow: { "/teilermenge.wasm": 2000 } });
        const opened = await open_page({ at: slow_host, until_prompt: false });
        const { page } = opened;
        await page.waitForSelector("#loading:not([hidden])", { timeout: 5000 });
        assert.equal(await page.$eval("#loading", (notice) => notice.textContent),
                     "Das Programm wird geladen \u2026");
        await wait_for_screen(page, screen_ends_with(PROMPT.trimEnd()));
        assert.equal(await page.$eval("#loading", (notice) => notice.hidden), true);
        await close_page(opened);
    });

    test("without WebAssembly: a notice that wraps between words, no terminal, no buttons", async () => {
        const opened = await open_page({
            device: KnownDevices["iPhone 13"], until_prompt: false,
            before_page: "delete globalThis.WebAssembly;\n",
        });
        const { page } = opened;
        await page.waitForSelector("#notice:not([hidden])", { timeout: 5000 });
        const notice = await page.$eval("#notice", (element) => element.textContent);
        assert.ok(notice.startsWith("Dieser Browser kann das Programm nicht ausf\u00fchren"), notice);
        const breaks = await line_breaks(page, "#notice");
        assert.ok(breaks.length > 0, "the notice fits one line; it cannot show how it wraps");
        assert.deepEqual(breaks.filter((pair) => !/\s|^[\u2010-]/.test(pair)), []);
        for (const selector of ["#terminal", "#interrupt", "#restart"]) {
            assert.equal(await page.$eval(selector, (element) => element.checkVisibility()), false, selector);
        }
        // Keys reach nothing: no program starts, and nothing is echoed.
        await page.keyboard.press("Tab");
        await type(page, "6\r");
        assert.equal(await screen(page), "");
        if (!WEBKIT) { // WebDriver does not see a page's workers
            assert.equal(page.workers().length, 0);
        }
        await close_page(opened);
    });

    // Only Chromium's driver turns JavaScript off for one page.
    test("without JavaScript: a notice", { skip: !CHROMIUM }, async () => {
        const context = await browser.createBrowserContext();
        const page = await context.newPage();
        await page.setJavaScriptEnabled(false);
        await page.goto(`${host.origin}/`);
        const text = await page.$eval("noscript", (element) => element.textContent);
        assert.ok(text.includes("braucht daf\u00fcr JavaScript"), text);
        await context.close();
    });
});

// The widget that is the terminal starts at the first sign of a user; until then the first
// prompt is plain text, and keys reach the dialog all the same.
const widget_requested = (page) => page.evaluate(
    () => performance.getEntriesByType("resource").some((entry) => entry.name.includes("/xterm/")));

describe("before the terminal has started", () => {
    test("the first prompt as plain text, whole words, and a dialog by keys, where the terminal cannot load", async (t) => {
        const without_terminal = await serve_for(t, { missing: ["/xterm/xterm.js"] });
        const opened = await open_page({ at: without_terminal, device: KnownDevices["Pixel 5"], terminal: false });
        const { page } = opened;
        assert.equal(await screen(page), `${start}${PROMPT.trimEnd()}`);
        assert.equal(await widget_requested(page), false);
        const breaks = await line_breaks(page, "#first-screen");
        assert.ok(breaks.length > 0, "the text fits its lines; it cannot show how it wraps");
        assert.deepEqual(breaks.filter((pair) => !pair.includes(" ")), []);
        // A tap brings the keyboard.
        await page.evaluate(() => document.activeElement.blur());
        // The tap's click comes after the touch has ended, which the driver may answer first.
        await page.tap("#first-screen");
        await page.waitForFunction(() => document.activeElement.id === "first-input", { timeout: 5000 });
        // A cursor shows where the keys go.
        assert.equal(await page.$eval("#first-screen", (screen) => getComputedStyle(screen, "::after").display),
                     "inline-block");
        await edit_a_line(page);
        await wait_for_screen(page, screen_ends_with(`Teilermenge: 1 2 3 4 6 12\n${PROMPT.trimEnd()}`));
        await type(page, "1");
        await page.keyboard.press("Tab");
        await type(page, "2");
        await wait_for_screen(page, screen_ends_with(`${PROMPT}1 2`));
        await control(page, "KeyU");
        await type(page, "0\r");
        await wait_for_screen(page, screen_ends_with(`${PROMPT}0\n${END}`));
        await page.keyboard.press("ArrowUp");
        await wait_for_screen(page, screen_ends_with(`${END}\n${ENDED}`));
        await page.keyboard.press("x");
        await wait_for_screen(page, screen_ends_with(`${ENDED}\n${start}${PROMPT.trimEnd()}`));
        await type(page, "7");
        await control(page, "KeyC");
        await wait_for_screen(page, screen_ends_with(`${PROMPT}7^C\n${ENDED}`));
        // Escape starts nothing; Escape, then Tab, leaves for the buttons.
        await page.keyboard.press("Escape");
        await page.keyboard.press("Tab");
        assert.equal(await page.evaluate(() => document.activeElement.id), "restart");
        assert.ok((await screen(page)).endsWith(ENDED), await screen(page));
        assert.equal(await page.$(".xterm"), null);
        await opened.close();
        assert.deepEqual(opened.seen.requests.filter((url) => !url.startsWith(`${opened.origin}/`)), []);
    });

    test("the terminal takes over what is shown, the keys, and says nothing twice", async (t) => {
        const slow_terminal = await serve_for(t, { slow: { "/xterm/xterm.js": 1500 } });
        const opened = await open_page({ at: slow_terminal, terminal: false });
        const { page } = opened;
        await type(page, "6\r");
        const shown = await wait_for_screen(page, screen_ends_with(`Teilermenge: 1 2 3 6\n${PROMPT.trimEnd()}`));
        await page.waitForFunction(() => document.querySelector(".xterm-rows") !== null, { timeout: 20000 });
        await wait_for_screen(page, (now) => now === shown);
        assert.equal(await page.evaluate(() => document.activeElement.className), "xterm-helper-textarea");
        assert.equal(await page.$("#first-screen"), null);
        // The rows for assistive technology are there; its live region says nothing again of
        // what the plain screen said.
        await page.waitForFunction(
            () => document.querySelector(".xterm-accessibility-tree")?.textContent.includes("Teilermenge: 1 2 3 6"),
            { timeout: 10000 });
        await new Promise((resolve) => { setTimeout(resolve, 500); });
        assert.equal(await page.$eval(".live-region", (region) => region.textContent), "");
        await type(page, "7\r");
        await wait_for_screen(page, screen_ends_with(`Teilermenge: 1 7\n${PROMPT.trimEnd()}`));
        await page.waitForFunction(() => document.querySelector(".live-region").textContent.includes("Teilermenge: 1 7"),
                                   { timeout: 10000 });
        await close_page(opened);
    });

    test("a press on the dialog held while the terminal starts leaves it the keys; one on a button or the keys' hint does not", async (t) => {
        // The terminal's script is held back until the test lets it go: the press comes before
        // the terminal, and its release after, on any machine.
        for (const press of ["held", "quick", "on a button", "on the hint"]) {
            let let_go;
            const held_back = new Promise((resolve) => { let_go = resolve; });
            const gated = await serve_for(t, { slow: { "/xterm/xterm.js": held_back } });
            const opened = await open_page({ at: gated, terminal: false });
            const { page } = opened;
            const pressed = { "on a button": "#interrupt", "on the hint": "#keys" }[press] ?? "#first-screen";
            const [x, y] = await page.$eval(pressed, (element) => {
                const box = element.getBoundingClientRect();
                return [Math.round(box.x + box.width / 2), Math.round(box.y + Math.min(box.height / 2, 40))];
            });
            await page.mouse.move(x, y);
            await page.mouse.down();
            if (press === "quick") {
                await page.mouse.up();
            }
            let_go();
            await page.waitForFunction(() => document.querySelector(".xterm-rows") !== null, { timeout: 20000 });
            const focused = await page.evaluate(() => document.activeElement.id || document.activeElement.className);
            if (press === "on a button") {
                assert.equal(focused, "interrupt", press);
                await page.mouse.up();
                await wait_for_screen(page, screen_ends_with(`${PROMPT}^C\n${ENDED}`));
            } else if (press === "on the hint") {
                // Other text of the page takes the keys off the dialog, as anywhere else.
                assert.notEqual(focused, "xterm-helper-textarea", press);
                await page.mouse.up();
                assert.notEqual(await page.evaluate(() => document.activeElement.className), "xterm-helper-textarea",
                                press);
            } else {
                assert.equal(focused, "xterm-helper-textarea", press);
                if (press === "held") {
                    await page.mouse.up();
                }
                await type(page, "6\r");
                await wait_for_screen(page, screen_ends_with(`Teilermenge: 1 2 3 6\n${PROMPT.trimEnd()}`));
            }
            await close_page(opened);
        }
    });
});

describe("the page as a web app", () => {
    test("only the site's own scripts run: nothing from or to another origin", async (t) => {
        const other = await serve_for(t);
        const opened = await open_page();
        const { page } = opened;
        const refused = await page.evaluate(async (foreign) => {
            const violations = [];
            document.addEventListener("securitypolicyviolation",
                                      (event) => violations.push(event.effectiveDirective));
            const outcome = (script) => new Promise((resolve) => {
                script.onload = () => resolve("ran");
                script.onerror = () => resolve("refused");
                document.head.append(script);
                setTimeout(() => resolve("refused"), 500);
            });
            const foreign_script = document.createElement("script");
            foreign_script.src = `${foreign}/page.js`;
            const inline_script = document.createElement("script");
            inline_script.textContent = "window.injected = true;";
            document.head.append(inline_script);
            let fetched = "refused";
            try {
                await fetch(`${foreign}/teilermenge.wasm`);
                fetched = "fetched";
            } catch {
                // refused
            }
            return {
                foreign_script: await outcome(foreign_script),
                inline_script: window.injected ? "ran" : "refused",
                fetched,
                violations: [...new Set(violations)].sort(),
            };
        }, other.origin);
        assert.deepEqual(refused, {
            foreign_script: "refused", inline_script: "refused", fetched: "refused",
            violations: ["connect-src", "script-src-elem"],
        });
        assert.deepEqual(other.served, []);
        await opened.close();
        // And by itself the page keeps to its own origin, sets no cookie and stores nothing.
        const plain = await open_page();
        await type(plain.page, "6\r0\r");
        await wait_for_screen(plain.page, screen_ends_with(END));
        assert.deepEqual(await plain.page.browserContext().cookies(), []);
        assert.equal(await plain.page.evaluate(() => localStorage.length + sessionStorage.length), 0);
        await close_page(plain);
    });

    // Installability is Chromium's own word, asked for through CDP.
    test("it works offline after the first visit, and Chromium finds it installable", async (t) => {
        const own_host = await serve_for(t);
        const opened = await open_page({ at: own_host, installable: CHROMIUM });
        const { page } = opened;
        await page.waitForFunction(() => document.documentElement.dataset.offline === "ready",
                                   { timeout: 20000 });
        if (CHROMIUM) {
            const session = await page.createCDPSession();
            assert.deepEqual((await session.send("Page.getInstallabilityErrors")).installabilityErrors, []);
            const manifest = await session.send("Page.getAppManifest");
            assert.deepEqual(manifest.errors, []);
            assert.equal(JSON.parse(manifest.data).name, "Teilermenge");
        }
        const first_visit = own_host.served.reduce((sum, file) => sum + (file.bytes || 0), 0);
        console.log(`first visit: ${first_visit} bytes from the host, gzip-compressed`);
        // The page and its program, and the other program, which the service worker keeps too.
        // WebKit's service worker asks for every file once more without the validators that
        // would let the host answer "not modified": there the site comes twice.
        const limit = (WEBKIT ? 600 : 300) * 1024;
        assert.ok(first_visit < limit, `${first_visit} bytes on the first visit`);
        await own_host.stop();
        await page.reload();
        await wait_for_screen(page, screen_ends_with(PROMPT.trimEnd()));
        await type(page, "6\r");
        await wait_for_screen(page, screen_ends_with(`Teilermenge: 1 2 3 6\n${PROMPT.trimEnd()}`));
        await close_page(opened);
    });

    test("a new version shows whole at the next visit, online and then offline", async (t) => {
        assert.ok(SOURCE_DIR, "SOURCE_DIR must name the sources, whose service worker template makes a second version");
        // The second version differs in its style sheet alone, and so in its service worker
        // and its cache's name, though it is rebuilt with the same version number.
        const mark = "/* the second version */";
        const [, version] = readFileSync(join(SITE, "service-worker.js"), "utf8")
            .match(/"teilermenge-(.+)-[0-9a-f]{16}"/);
        const second = mkdtempSync(join(tmpdir(), "teilermenge-site-"));
        t.after(() => rmSync(second, { recursive: true, force: true }));
        cpSync(SITE, second, { recursive: true });
        appendFileSync(join(second, "page.css"), `${mark}\n`);
        execFileSync(CMAKE, [`-DSITE=${second}`, `-DVERSION=${version}`,
                             `-DTEMPLATE=${SOURCE_DIR}/web/service-worker.js.in`,
                             "-P", `${SOURCE_DIR}/web/make-service-worker.cmake`]);
        // A host that lets browsers keep its files unasked for ten minutes.
        const updating = await serve_for(t, { cache_control: "max-age=600" });
        const context = await browser.createBrowserContext();
        t.after(() => context.close());
        const visit = async () => {
            const page = await context.newPage();
            const seen = watch(page);
            await page.goto(`${updating.origin}/`);
            await wait_for_screen(page, screen_ends_with(PROMPT.trimEnd()));
            return { page, seen };
        };
        // What the page's own requests get, through the service worker where one controls it.
        const style = (page) => page.evaluate(async () => (await fetch("page.css")).text());
        const kept = (page) => page.evaluate(async () => {
            const names = await caches.keys();
            const files = {};
            for (const name of names) {
                const requests = await (await caches.open(name)).keys();
                files[name] = requests.map((request) => new URL(request.url).pathname);
            }
            return files;
        });

        // The first visit keeps the whole site, both programs included, asked for by nobody;
        // another app of the same origin keeps a cache of its own.
        const first = await visit();
        await first.page.waitForFunction(() => document.documentElement.dataset.offline === "ready",
                                         { timeout: 20000 });
        await first.page.evaluate(() => caches.open("another-app")
            .then((cache) => cache.put("/another-app", new Response("kept"))));
        const first_caches = await kept(first.page);
        const [first_cache] = Object.keys(first_caches).filter((name) => name.startsWith("teilermenge-"));
        for (const program of ["/teilermenge.wasm", "/teilermenge-without-simd.wasm", "/teilermenge.js",
                               "/teilermenge-without-simd.js", "/worker.js", "/page.css"]) {
            assert.ok(first_caches[first_cache].includes(program), program);
        }
        await first.page.close();

        updating.deploy(second);
        const deployed_at = updating.served.length;
        // The next visit finds the new version and keeps it aside: the page goes on with the
        // version it started with.
        const during = await visit();
        await during.page.waitForFunction(async () => {
            const registration = await navigator.serviceWorker.getRegistration();
            return registration.waiting !== null;
        }, { timeout: 20000, polling: 200 });
        assert.ok(!(await style(during.page)).includes(mark));
        await during.page.close();
        // Once no page of the old version is open, a visit shows the new one, fresh from the
        // host though the browser may keep the old files for ten minutes.
        const visits_from = updating.served.length;
        const after_update = await visit();
        assert.ok((await style(after_update.page)).includes(mark));
        const caches_now = await kept(after_update.page);
        assert.deepEqual(Object.keys(caches_now).filter((name) => name !== "another-app").length, 1);
        assert.ok(!(first_cache in caches_now));
        // WebKit's automation profile keeps a page's own cache entries only while the page is
        // open (seen without any service worker too): there the cache itself must stay.
        assert.ok("another-app" in caches_now);
        if (!WEBKIT) {
            assert.deepEqual(caches_now["another-app"], ["/another-app"]);
        }
        // Neither the update nor the visit after it downloaded a program that had not changed.
        const programs = updating.served.slice(deployed_at)
            .filter((file) => file.path.endsWith(".wasm") && file.status === 200);
        assert.deepEqual(programs, []);
        assert.deepEqual(updating.served.slice(visits_from).filter((file) => file.path.endsWith(".wasm")), []);

        // And offline, the new version still.
        await updating.stop();
        await after_update.page.reload();
        await wait_for_screen(after_update.page, screen_ends_with(PROMPT.trimEnd()));
        await type(after_update.page, "6\r");
        await wait_for_screen(after_update.page,
                              screen_ends_with(`Teilermenge: 1 2 3 6\n${PROMPT.trimEnd()}`));
        assert.ok((await style(after_update.page)).includes(mark));
        for (const { seen } of [after_update, during]) {
            assert.deepEqual(seen.errors.filter((error) => !error.startsWith("failed: ")), []);
        }
    });

    test("a program that cannot be loaded is said, not waited for", async (t) => {
        const broken_host = await serve_for(t, { missing: ["/teilermenge.wasm"] });
        const context = await browser.createBrowserContext();
        const page = await context.newPage();
        await page.goto(`${broken_host.origin}/`);
        await wait_for_screen(page, screen_ends_with(
            `${"Das Programm lie\u00df sich nicht laden."}\n${ENDED}`));
        assert.equal(await page.$eval("#restart", (button) => button.hidden), false);
        await context.close();
    });

    test("no file of the site names a file the site lacks, as a source map", () => {
        const lacking = [];
        for (const name of ["page.js", "worker.js", "xterm/xterm.js", "xterm/addon-fit.js", "page.css",
                            "xterm/xterm.css", "teilermenge.js", "teilermenge-without-simd.js"]) {
            const text = readFileSync(join(SITE, name), "utf8");
            for (const [, map] of text.matchAll(/sourceMappingURL=(\S+)/g)) {
                lacking.push(`${name}: ${map}`);
            }
        }
        assert.deepEqual(lacking, []);
    });

    test("every icon the manifest names is there, at the size it states", async () => {
        const opened = await open_page();
        const icons = await opened.page.evaluate(async () => {
            const link = document.querySelector("link[rel=manifest]").href;
            const manifest = await (await fetch(link)).json();
            return Promise.all(manifest.icons.map(async (icon) => {
                const response = await fetch(new URL(icon.src, link));
                let size = "unreadable";
                if (response.ok) {
                    try {
                        const image = await createImageBitmap(await response.blob());
                        size = `${image.width}x${image.height}`;
                    } catch {
                        // an SVG has no size of its own here, and is stated as "any"
                        size = icon.type === "image/svg+xml" ? "any" : size;
                    }
                }
                return { src: icon.src, status: response.status, stated: icon.sizes, size };
            }));
        });
        assert.ok(icons.length >= 3, JSON.stringify(icons));
        for (const icon of icons) {
            assert.equal(icon.status, 200, icon.src);
            assert.equal(icon.size, icon.stated, icon.src);
        }
        await close_page(opened);
    });

    // axe-core judges the page by WCAG 2.1 A and AA and good practice, evaluated in the page
    // by the driver (the page's own policy lets no other script in); the WebKit driver here
    // runs functions only, not a library's source.
    test("axe finds nothing to mend: first prompt, plain and in the terminal, after a dialog, after the end", { skip: WEBKIT }, async () => {
        const axe = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
        const opened = await open_page({ terminal: false });
        const { page } = opened;
        await page.evaluate(axe);
        const violations = () => page.evaluate(async () => {
            const tags = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "best-practice"];
            const found = await window.axe.run(document, { runOnly: { type: "tag", values: tags } });
            return found.violations.map((violation) => `${violation.id}: ${violation.nodes.length}`);
        });
        assert.deepEqual(await violations(), []);
        await start_terminal(page);
        assert.deepEqual(await violations(), []);
        await type(page, "6\r");
        await wait_for_screen(page, screen_ends_with(`Teilermenge: 1 2 3 6\n${PROMPT.trimEnd()}`));
        assert.deepEqual(await violations(), []);
        await control(page, "c");
        await wait_for_screen(page, screen_ends_with(ENDED));
        assert.deepEqual(await violations(), []);
        await close_page(opened);
    });

    test("everything said to assistive technology is German", async () => {
        const opened = await open_page();
        const { page } = opened;
        // Thirty answers at once: more than a screen reader is given to read out.
        await type(page, `${"1 ".repeat(30)}\r`);
        await wait_for_screen(page, screen_ends_with(`Teilermenge: 1\n${PROMPT.trimEnd()}`));
        await page.waitForFunction(
            () => document.querySelector(".live-region")?.textContent.split("Teilermenge").length > 20,
            { timeout: 5000 });
        const said = await page.evaluate(() => {
            const names = ["aria-label", "aria-description", "aria-roledescription", "aria-placeholder",
                           "aria-valuetext", "title", "alt", "placeholder"];
            const values = [...document.querySelectorAll("[aria-live]")].map((region) => region.textContent);
            for (const element of document.querySelectorAll("*")) {
                values.push(...names.map((name) => element.getAttribute(name)).filter((value) => value));
            }
            return values;
        });
        if (CHROMIUM) {
            const tree = await page.accessibility.snapshot({ interestingOnly: false });
            const collect = (node) => [node.name, node.description, node.roledescription,
                                       ...(node.children || []).flatMap(collect)];
            said.push(...collect(tree).filter((text) => text));
        }
        const english = /\b(the|to|of|and|too|much|input|output|announce|navigate|rows?|manually|read|button|loading)\b/i;
        assert.deepEqual(said.filter((text) => english.test(text)), []);
        await close_page(opened);
    });

    test("every size follows the browser's text size; labels stay whole on 320 pixels", async () => {
        // The browser's text size is the root element's: here half as large again as usual.
        const opened = await open_page({
            before_page: "document.documentElement.style.fontSize = \"24px\";\n",
            viewport: { width: WEBKIT ? NARROWEST : 320, height: 640 }, terminal: false,
        });
        const { page } = opened;
        const sizes = (selectors) => page.evaluate((all) => Object.fromEntries(all.map(
            (selector) => [selector, getComputedStyle(document.querySelector(selector)).fontSize])), selectors);
        assert.deepEqual(await sizes(["#first-screen", "#first-input"]),
                         { "#first-screen": "24px", "#first-input": "24px" });
        await start_terminal(page);
        assert.deepEqual(await sizes(["#keys", "#interrupt", ".xterm-rows", ".xterm-helper-textarea"]),
                         { "#keys": "21px", "#interrupt": "24px", ".xterm-rows": "24px",
                           ".xterm-helper-textarea": "24px" });
        assert.deepEqual(await line_breaks(page, "#interrupt"), []);
        await control(page, "c");
        await page.waitForSelector("#restart:not([hidden])", { timeout: 5000 });
        assert.deepEqual(await line_breaks(page, "#restart"), []);
        await close_page(opened);
    });

    test("lang, title and the dialog's text in the page for screen readers", async () => {
        const opened = await open_page();
        const { page } = opened;
        assert.equal(await page.$eval("html", (html) => html.lang), "de");
        assert.equal(await page.title(), "Teilermenge");
        await type(page, "6\r");
        await page.waitForFunction(
            () => document.querySelector(".xterm-accessibility-tree")?.textContent.includes("Teilermenge: 1 2 3 6"),
            { timeout: 10000 });
        const tree = await page.$eval(".xterm-accessibility-tree", (node) => node.textContent);
        assert.ok(tree.includes(INTRO), tree);
        // The rows read are those with text; the blank ones below them are left out.
        const rows = await page.$$eval(".xterm-accessibility-tree > div",
                                       (divs) => divs.map((div) => [div.textContent.trim(), div.getAttribute("aria-hidden")]));
        assert.deepEqual(rows.filter(([text, hidden]) => (text === "") !== (hidden === "true")), []);
        if (CHROMIUM) {
            const snapshot = await page.accessibility.snapshot({ interestingOnly: false });
            const items = (node) => [...(node.role === "listitem" ? [node] : []), ...(node.children || []).flatMap(items)];
            const text = (node) => [node.role === "StaticText" ? node.name : "", ...(node.children || []).map(text)].join("");
            assert.deepEqual(items(snapshot).map((item) => text(item).trim()),
                             [INTRO, RANGE, "Zahl: 6", "Teilermenge: 1 2 3 6", "Zahl:"]);
        }
        await close_page(opened);
    });

    test("on a phone: a tap brings the keyboard, digits reach the dialog, long lists wrap", async () => {
        const opened = await open_page({ device: KnownDevices["Pixel 5"] });
        const { page } = opened;
        await page.evaluate(() => document.activeElement.blur());
        await page.tap(".xterm-screen");
        assert.equal(await page.evaluate(() => document.activeElement.className), "xterm-helper-textarea");
        await type(page, "4294967295\r");
        const shown = await wait_for_screen(page, (s) => prompts(s) === 2);
        // The phone's 393 pixels; in WebKit the narrowest window MiniBrowser allows.
        const [width, viewport] = await page.evaluate(() => [document.documentElement.scrollWidth, innerWidth]);
        assert.ok(viewport <= (WEBKIT ? NARROWEST : 393), `a viewport ${viewport} pixels wide`);
        assert.ok(width <= viewport, `the page is ${width} pixels wide`);
        // The list wraps over rows of the narrow terminal, 45 characters on 393 pixels; joined,
        // they are the whole list.
        const rows = shown.split("\n");
        assert.ok(rows.every((row) => row.length <= Math.floor((45 * viewport) / 393)), shown);
        assert.ok(unwrapped(shown).includes(unwrapped(`Teilermenge:${LARGEST_DIVISORS}`)), shown);
        await page.tap("#interrupt");
        await wait_for_screen(page, (s) => unwrapped(s).endsWith(unwrapped(ENDED)));
        await page.tap("#restart");
        await wait_for_screen(page, screen_ends_with(`Strg-C.\n${PROMPT.trimEnd()}`));
        await close_page(opened);
    });
});
