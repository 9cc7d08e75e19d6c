import puppeteer from "puppeteer-core";
import { serve } from "./serve.mjs";
const host = await serve(process.env.SITE, { before_page: "" });
const browser = await puppeteer.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox"] });
try {
  const page = await browser.newPage();
  const cdp = await page.createCDPSession();
  await cdp.send("Emulation.setCPUThrottlingRate", { rate: 4 });
  await page.setViewport({ width: 412, height: 823 });
  await cdp.send("Performance.enable");
  await page.evaluateOnNewDocument(() => {
    window.__tasks = [];
    new PerformanceObserver((l) => { for (const e of l.getEntries()) window.__tasks.push([Math.round(e.startTime), Math.round(e.duration), JSON.stringify(e.attribution?.map(a=>a.containerSrc||a.name))]); }).observe({ type: "longtask", buffered: true });
  });
  await page.goto(`${host.origin}/`);
  await page.waitForFunction(() => document.querySelector(".xterm-rows")?.textContent.includes("Zahl:"), { timeout: 30000 });
  await new Promise((r) => setTimeout(r, 1000));
  console.log(await page.evaluate(() => JSON.stringify([window.__tasks, performance.getEntriesByType("mark").map(m => [m.name, Math.round(m.startTime)]), Math.round(performance.now())])));
} finally { await browser.close(); await host.stop(); }
