// A static web host for the site on 127.0.0.1, as a school's server or a static host would
// serve it: gzip where the browser asks for it, and validators (ETag), so that a browser asks
// again for a file it has and gets "not modified". It can be stopped to take the site offline,
// and it counts what it serves, with what the browser asked of caches on the way.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize } from "node:path";
import { createHash } from "node:crypto";
import { gzipSync } from "node:zlib";

const types = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript",
    ".mjs": "text/javascript",
    ".css": "text/css",
    ".wasm": "application/wasm",
    ".webmanifest": "application/manifest+json",
    ".svg": "image/svg+xml",
    ".png": "image/png",
    "": "text/plain; charset=utf-8",
};

// Paths in missing answer 404, as on a host that lacks them; paths in slow answer after the
// milliseconds given, as over a slow network, or once the promise given settles, when a test
// lets them go. cache_control is what the host tells browsers:
// by default to ask again each time; "max-age=600" lets them keep a file for ten minutes
// unasked, as many hosts do. before_page is a script put before page.js, to run before the
// page's own in every engine. deploy() puts another version of the site in the
// root's place. port 0 takes any free one.
export async function serve(site, { missing = [], slow = {}, cache_control = "no-cache", before_page = "",
                                    port = 0 } = {}) {
    const served = [];
    let root = site;
    const server = createServer(async (request, response) => {
        const path = new URL(request.url, "http://127.0.0.1").pathname;
        // What the browser asked of caches on the way: "max-age=0" for a copy checked anew.
        const asked = request.headers["cache-control"];
        if (typeof slow[path] === "number") {
            await new Promise((resolve) => setTimeout(resolve, slow[path]));
        } else if (slow[path]) {
            await slow[path];
        }
        const file = normalize(join(root, path.endsWith("/") ? `${path}index.html` : path));
        let body;
        try {
            if (!file.startsWith(root) || missing.includes(path)) {
                throw new Error("outside the site");
            }
            body = await readFile(file);
            if (path === "/page.js" && before_page) {
                body = Buffer.concat([Buffer.from(before_page), body]);
            }
        } catch {
            response.writeHead(404).end();
            served.push({ path, status: 404 });
            return;
        }
        const tag = `"${createHash("sha256").update(body).digest("hex").slice(0, 16)}"`;
        const headers = { "Content-Type": types[extname(file)], "Cache-Control": cache_control, ETag: tag };
        if (request.headers["if-none-match"] === tag) {
            response.writeHead(304, headers).end();
            served.push({ path, status: 304, bytes: 0, asked });
            return;
        }
        if (/\bgzip\b/.test(request.headers["accept-encoding"] || "")) {
            body = gzipSync(body, { level: 9 });
            headers["Content-Encoding"] = "gzip";
        }
        response.writeHead(200, headers).end(body);
        served.push({ path, status: 200, bytes: body.length, asked });
    });
    await new Promise((resolve, reject) => {
        server.once("error", reject);
        server.listen(port, "127.0.0.1", resolve);
    });
    return {
        origin: `http://127.0.0.1:${server.address().port}`,
        served,
        deploy: (new_site) => {
            root = new_site;
        },
        stop: () => new Promise((resolve) => {
            server.close(resolve);
            server.closeAllConnections();
        }),
    };
}
