// WebKitGTK's MiniBrowser for the page's tests, driven through WebKitWebDriver (a classic W3C
// WebDriver) on an Xvfb display of its own, behind the part of puppeteer's interface that the
// tests use, so that one table of cases runs in every engine. A browser context is a WebDriver
// session (a profile of its own); a page is a tab of it. WebDriver sees no console and no
// requests: the host puts a recorder before page.js (PAGE_RECORDER), and a page hands what it
// recorded to its listeners before it navigates or closes.
import { spawn } from "node:child_process";
import { createServer } from "node:net";
import { Builder, By, Key } from "selenium-webdriver";
import { Command, Name } from "selenium-webdriver/lib/command.js";
import { Origin } from "selenium-webdriver/lib/input.js";

// What the page records of itself: its console's errors and warnings, uncaught errors, and
// every resource it asked for; read back by the test.
export const PAGE_RECORDER = `(() => {
    const recorded = (globalThis.recorded_by_test = []);
    for (const type of ["error", "warn"]) {
        const original = console[type];
        console[type] = (...args) => {
            recorded.push({ type, text: args.map(String).join(" ") });
            original.apply(console, args);
        };
    }
    addEventListener("error", (event) => recorded.push({ type: "pageerror", text: event.message }));
    addEventListener("unhandledrejection",
                     (event) => recorded.push({ type: "pageerror", text: String(event.reason) }));
})();
`;

export const NARROWEST = 447;

const keys = {
    Enter: Key.ENTER, Backspace: Key.BACK_SPACE, Tab: Key.TAB, Escape: Key.ESCAPE,
    ArrowUp: Key.ARROW_UP, Control: Key.CONTROL, Shift: Key.SHIFT,
};

// puppeteer's key names as WebDriver's: "KeyU" is u, a character itself.
function key_of(name) {
    return keys[name] ?? (/^Key[A-Z]$/.test(name) ? name.slice(3).toLowerCase() : name);
}

function free_port() {
    return new Promise((resolve, reject) => {
        const server = createServer();
        server.on("error", reject);
        server.listen(0, "127.0.0.1", () => {
            const { port } = server.address();
            server.close(() => resolve(port));
        });
    });
}

// Runs a function of the test's in the page, awaiting what it returns, as puppeteer does.
async function run_in_page(driver, fn, args) {
    const outcome = await driver.executeAsyncScript(`
        const done = arguments[arguments.length - 1];
        const args = Array.prototype.slice.call(arguments, 0, -1);
        Promise.resolve().then(() => (${fn}).apply(null, args))
            .then((value) => done({ value: value === undefined ? null : value }),
                  (error) => done({ error: String(error && error.stack || error) }));`, ...args);
    if (outcome.error !== undefined) {
        throw new Error(`in the page: ${outcome.error}`);
    }
    return outcome.value;
}

// A WebDriver call that does not answer fails the test after a time, instead of holding it.
function within(seconds, what, promise) {
    let timer;
    const late = new Promise((resolve, reject) => {
        timer = setTimeout(() => reject(new Error(`WebDriver gave no answer to ${what} in ${seconds} s`)),
                           seconds * 1000);
    });
    return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// Every asynchronous function of an object, and of the objects it holds, made to fail after a
// time.
const answered_at_once = ["on", "browserContext"];
function answering_within(seconds, object) {
    for (const [name, value] of Object.entries(object)) {
        if (typeof value === "function" && !answered_at_once.includes(name)) {
            object[name] = (...args) => within(seconds, name, value(...args));
        } else if (value && typeof value === "object") {
            answering_within(seconds, value);
        }
    }
    return object;
}

async function wait(check, timeout, what) {
    const deadline = Date.now() + timeout;
    for (;;) {
        const value = await check();
        if (value) {
            return value;
        }
        if (Date.now() > deadline) {
            throw new Error(`waited ${timeout} ms in vain for ${what}`);
        }
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
}

function new_page(context, driver, handle) {
    const listeners = { console: [], pageerror: [], request: [], requestfailed: [] };
    let open = true;
    // Switches to this page's tab, so that pages of one context can take turns.
    const here = async () => {
        await driver.switchTo().window(handle);
        return driver;
    };
    const evaluate = async (fn, ...args) => run_in_page(await here(), fn, args);
    // Hands what the page recorded to its listeners.
    const flush = async () => {
        const { recorded, requests } = await evaluate(() => ({
            recorded: globalThis.recorded_by_test?.splice(0) ?? [],
            requests: performance.getEntriesByType("resource").map((entry) => entry.name),
        }));
        for (const { type, text } of recorded) {
            if (type === "pageerror") {
                listeners.pageerror.forEach((listener) => listener(new Error(text)));
            } else {
                listeners.console.forEach((listener) => listener({ type: () => type, text: () => text }));
            }
        }
        for (const url of [await (await here()).getCurrentUrl(), ...requests]) {
            listeners.request.forEach((listener) => listener({ url: () => url }));
        }
        await evaluate(() => performance.clearResourceTimings());
    };
    const actions = async (build) => build((await here()).actions()).perform();
    const page = {
        on: (event, listener) => listeners[event]?.push(listener),
        browserContext: () => context,
        goto: async (url) => {
            if ((await (await here()).getCurrentUrl()).startsWith("http")) {
                await flush();
            }
            await driver.get(url);
        },
        reload: async () => {
            await flush();
            await (await here()).navigate().refresh();
        },
        close: async () => {
            if (!open) {
                return;
            }
            open = false;
            await flush().catch(() => {});
            await (await here()).close();
            await driver.switchTo().window(context.home);
        },
        title: async () => (await here()).getTitle(),
        evaluate,
        // The test's function written into the script, since the page allows no eval.
        $eval: (selector, fn, ...args) => evaluate(`(selector, ...args) => {
                const element = document.querySelector(selector);
                if (!element) throw new Error("no element matches " + selector);
                return (${fn})(element, ...args);
            }`, selector, ...args),
        $$eval: (selector, fn, ...args) => evaluate(
            `(selector, ...args) => (${fn})([...document.querySelectorAll(selector)], ...args)`,
            selector, ...args),
        $: async (selector) => ((await evaluate((s) => document.querySelector(s) !== null, selector)) ? {} : null),
        waitForFunction: (fn, { timeout = 30000 } = {}, ...args) =>
            wait(() => evaluate(fn, ...args), timeout, String(fn)),
        waitForSelector: (selector, { timeout = 30000 } = {}) =>
            wait(() => evaluate((s) => document.querySelector(s) !== null, selector), timeout, selector),
        click: async (selector) => (await (await here()).findElement(By.css(selector))).click(),
        // A finger's tap, as W3C actions of a touch pointer.
        tap: async (selector) => {
            const element = await (await here()).findElement(By.css(selector));
            await driver.execute(new Command(Name.ACTIONS).setParameter("actions", [{
                type: "pointer", id: "finger", parameters: { pointerType: "touch" },
                actions: [{ type: "pointerMove", duration: 0, origin: element, x: 0, y: 0 },
                          { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }],
            }]));
        },
        // The window's outer size made to give the viewport asked for; MiniBrowser's toolbar
        // keeps the window at least NARROWEST pixels wide, and a narrower page that wide.
        setViewport: async ({ width, height }) => {
            const [outer_width, outer_height] = await evaluate(
                () => [outerWidth - innerWidth, outerHeight - innerHeight]);
            await (await here()).manage().window().setRect({ width: width + outer_width,
                                                              height: height + outer_height });
            const wide = Math.max(width, NARROWEST);
            await wait(() => evaluate((w, h) => innerWidth === w && innerHeight === h, wide, height),
                       5000, `a viewport of ${wide} by ${height}`);
        },
        // A mouse whose button stays down from one call to the next, as a hand holds it.
        mouse: {
            move: (x, y) => actions((a) => a.move({ x, y, origin: Origin.VIEWPORT })),
            down: () => actions((a) => a.press()),
            up: () => actions((a) => a.release()),
        },
        keyboard: {
            press: (name) => actions((a) => a.keyDown(key_of(name)).keyUp(key_of(name))),
            down: (name) => actions((a) => a.keyDown(key_of(name))),
            up: (name) => actions((a) => a.keyUp(key_of(name))),
        },
    };
    return answering_within(120, page);
}

async function new_context(server) {
    const driver = await within(60, "a new session", new Builder().usingServer(server).withCapabilities({
        browserName: "MiniBrowser",
        "webkitgtk:browserOptions": { binary: process.env.MINIBROWSER, args: ["--automation"] },
    }).build());
    const context = {
        driver,
        home: await driver.getWindowHandle(),
        newPage: async () => {
            await driver.switchTo().window(context.home);
            await driver.switchTo().newWindow("window");
            return new_page(context, driver, await driver.getWindowHandle());
        },
        cookies: async () => (await driver.manage().getCookies()),
        close: () => within(30, "the end of a session", driver.quit()),
    };
    return context;
}

// Xvfb on a display that it picks itself, WebKitWebDriver on a free port; both end with the
// browser, or with the tests' process at the latest. Xvfb without its reset when the last
// client leaves: a MiniBrowser of the next session that connects during the reset finds no
// display ("cannot open display"), and its session never starts.
export async function launch_webkit() {
    const display_number = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                                          "-noreset"],
                                 { stdio: ["ignore", "ignore", "inherit", "pipe"] });
    const display = await new Promise((resolve, reject) => {
        display_number.stdio[3].once("data", (data) => resolve(`:${String(data).trim()}`));
        display_number.once("exit", () => reject(new Error("Xvfb did not start")));
    });
    const port = await free_port();
    const driver_server = spawn(process.env.WEBKIT_WEBDRIVER || "WebKitWebDriver", [`--port=${port}`, "--replace-on-new-session"],
                                { stdio: ["ignore", "ignore", "inherit"], env: { ...process.env, DISPLAY: display } });
    const stop_all = () => {
        driver_server.kill();
        display_number.kill();
    };
    process.once("exit", stop_all);
    const server = `http://127.0.0.1:${port}`;
    await wait(async () => fetch(`${server}/status`).then((r) => r.ok, () => false), 10000, "WebKitWebDriver");
    const contexts = new Set();
    return {
        version: async () => {
            const context = await new_context(server);
            const capabilities = await context.driver.getCapabilities();
            await context.close();
            return `${capabilities.get("browserName")}/${capabilities.get("browserVersion")}`;
        },
        createBrowserContext: async () => {
            const context = await new_context(server);
            contexts.add(context);
            const close = context.close;
            context.close = async () => {
                contexts.delete(context);
                await close();
            };
            return context;
        },
        close: async () => {
            for (const context of contexts) {
                await context.close().catch(() => {});
            }
            stop_all();
        },
    };
}
