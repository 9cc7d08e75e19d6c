// The page's JavaScript heap in Chromium after a long session: the numbers 1 to COUNT (3000 by
// default) pasted a hundred lines at a time, each answered, then the heap measured
// after a garbage collection, at the start and at every eight thousand numbers.
//
// Usage: CHROMIUM=/usr/bin/chromium node bench/web_heap.mjs SITE_DIR [COUNT]
import {
    close_browser, launch, PROMPT, screen_ends_with, start_terminal, wait_for_screen,
} from "../tests/web/browser.mjs";
import { serve } from "../tests/web/serve.mjs";

const [site, count = "3000"] = process.argv.slice(2);
const browser = await launch({ engine: "chromium" });
const host = await serve(site);
try {
    const page = await browser.newPage();
    await page.setViewport({ width: 800, height: 480 });
    await page.goto(`${host.origin}/`);
    await wait_for_screen(page, screen_ends_with(PROMPT.trimEnd()));
    await start_terminal(page);
    const session = await page.createCDPSession();
    const heap = async () => {
        await session.send("HeapProfiler.collectGarbage");
        const { usedSize } = await session.send("Runtime.getHeapUsage");
        return (usedSize / 1024 / 1024).toFixed(2);
    };
    console.log(`0 numbers: ${await heap()} MiB`);
    for (let first = 1; first <= Number(count); first += 100) {
        const numbers = Array.from({ length: 100 }, (_, k) => first + k);
        // Pasted, as the terminal takes a paste.
        await page.evaluate((text) => {
            const pasted = new DataTransfer();
            pasted.setData("text/plain", text);
            document.querySelector(".xterm-helper-textarea").dispatchEvent(
                new ClipboardEvent("paste", { clipboardData: pasted, bubbles: true, cancelable: true }));
        }, numbers.map((n) => `${n}\n`).join(""));
        const last = numbers.at(-1);
        const divisors = Array.from({ length: last }, (_, k) => k + 1).filter((d) => last % d === 0);
        // The rows as one text: a long list takes more than one.
        const answer = `Teilermenge: ${divisors.join(" ")} ${PROMPT.trimEnd()}`;
        await wait_for_screen(page, (shown) => shown.replaceAll(/\s+/g, " ").endsWith(answer), 60);
        if ((first + 99) % 8000 === 0) {
            console.log(`${first + 99} numbers: ${await heap()} MiB`);
        }
    }
} finally {
    await close_browser(browser);
    await host.stop();
}
