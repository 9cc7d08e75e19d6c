// The browser of the page's tests, in the engine that ENGINE names: Chromium (Blink) and
// Firefox (Gecko), headless through puppeteer, or WebKitGTK's MiniBrowser through WebDriver;
// with what the tests share: the screen as text, keys as real key events, and a wait with a
// time limit that fails with what the screen showed.
import puppeteer from "puppeteer-core";

import { launch_webkit } from "./webkit.mjs";

export const INTRO = "Programm gibt die Teilermenge einer natuerlichen Zahl aus.";
export const RANGE = "Groesste Zahl ist 4.2 Milliarden, Abbruch mit 0 oder Strg-C.";
export const PROMPT = "Zahl: ";
export const BAD_INPUT = "Falsche Eingabe! Druecken Sie eine beliebige Taste.";
export const END = "Programm beendet! Druecken Sie eine beliebige Taste.";
export const ENDED = "[Programm beendet. Eine Taste au\u00dfer Esc oder \u201eNeu starten\u201c startet es neu.]";

export const ENGINE = process.env.ENGINE || "chromium";
if (!["chromium", "firefox", "webkit"].includes(ENGINE)) {
    throw new Error(`no such engine: ${ENGINE}`);
}

// The engine given, ENGINE by default. Firefox takes preferences for what its driver cannot
// emulate, such as reduced motion.
export function launch({ engine = ENGINE, firefox_preferences = {} } = {}) {
    if (engine === "webkit") {
        return launch_webkit();
    }
    if (engine === "firefox") {
        return puppeteer.launch({
            browser: "firefox",
            executablePath: process.env.FIREFOX,
            headless: true,
            extraPrefsFirefox: firefox_preferences,
        });
    }
    return puppeteer.launch({
        executablePath: process.env.CHROMIUM,
        headless: true,
        // As root, and without the background services that would try to reach the network.
        args: [
            "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--disable-dev-shm-usage",
        ],
    });
}

// Ends a browser, and its process if it does not end within seconds or the request to close
// fails: Firefox has been seen to exit without answering it.
export async function close_browser(browser, seconds = 20) {
    let timer;
    const late = new Promise((resolve) => {
        timer = setTimeout(resolve, seconds * 1000, "late");
    });
    const outcome = await Promise.race([browser.close().catch((error) => error), late]);
    clearTimeout(timer);
    if (outcome !== undefined) {
        browser.process?.()?.kill("SIGKILL");
    }
}

// Everything the page does that a test must see: console messages, errors, requests.
export function watch(page) {
    const seen = { errors: [], requests: [] };
    page.on("console", (message) => {
        if (message.type() === "error" || message.type() === "warn") {
            seen.errors.push(`console ${message.type()}: ${message.text()}`);
        }
    });
    page.on("pageerror", (error) => seen.errors.push(`page error: ${error.message}`));
    page.on("request", (request) => seen.requests.push(request.url()));
    page.on("requestfailed", (request) => seen.errors.push(`failed: ${request.url()}`));
    return seen;
}

// The terminal's rows as the page shows them, without trailing blanks, and without the rows
// below the last that holds anything; before the terminal has started, the lines of the plain
// screen.
export async function screen(page) {
    const rows = await page.evaluate(() => {
        const plain = document.getElementById("first-screen");
        return plain ? plain.textContent.split("\n")
            : Array.from(document.querySelectorAll(".xterm-rows > div"), (div) => div.textContent);
    });
    const lines = rows.map((row) => row.replace(/\u00a0/g, " ").trimEnd());
    while (lines.length > 0 && lines[lines.length - 1] === "") {
        lines.pop();
    }
    return lines.join("\n");
}

export async function wait_for_screen(page, done, seconds = 20) {
    const deadline = Date.now() + seconds * 1000;
    let shown = "";
    for (;;) {
        shown = await screen(page);
        if (done(shown)) {
            return shown;
        }
        if (Date.now() > deadline) {
            throw new Error(`the screen did not show what was awaited within ${seconds} s:\n${shown}`);
        }
        await new Promise((resolve) => setTimeout(resolve, 20));
    }
}

// The terminal starts at the first sign of a user: here a key that types nothing. It has
// started once it shows what the plain screen showed.
export async function start_terminal(page) {
    const shown = await screen(page);
    await page.keyboard.press("Shift");
    await page.waitForFunction(() => document.querySelector(".xterm-rows") !== null, { timeout: 20000 });
    await wait_for_screen(page, (now) => now.replaceAll(/[\n ]/g, "") === shown.replaceAll(/[\n ]/g, ""));
}

export function screen_ends_with(text) {
    return (shown) => shown.endsWith(text);
}

// Types text as key presses, one key for each character; "\r" is Enter.
export async function type(page, text) {
    for (const character of text) {
        if (character === "\r") {
            await page.keyboard.press("Enter");
        } else {
            await page.keyboard.press(character);
        }
    }
}

export async function control(page, key) {
    await page.keyboard.down("Control");
    await page.keyboard.press(key);
    await page.keyboard.up("Control");
}
