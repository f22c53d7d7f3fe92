// A small static server for the editor page: the files of ui/ and, under /js/juce/, JUCE's own page
// library from the JUCE tree, with the MIME types the plug-in's resource provider gives them.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { readFileSync } from "node:fs";
import { homedir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
export const uiRoot = path.resolve(here, "../../../ui");

const MIME_TYPES = {
    ".html": "text/html",
    ".js": "application/javascript",
    ".css": "text/css; charset=utf-8",
    ".woff2": "font/woff2",
    ".jpg": "image/jpeg",
    ".png": "image/png",
};

export function juceTree() {
    if (process.env.SKARVEL_JUCE_DIR) return process.env.SKARVEL_JUCE_DIR;
    const recorded = path.join(homedir(), ".cache", "skarvel", "juce-path");
    try {
        return readFileSync(recorded, "utf8").trim();
    } catch (error) {
        throw new Error(`JUCE tree unknown: set SKARVEL_JUCE_DIR or run scripts/setup (${recorded} missing)`);
    }
}

function fileFor(urlPath, juceScripts) {
    if (urlPath === "/") return path.join(uiRoot, "index.html");
    if (urlPath.startsWith("/js/juce/")) {
        const resolved = path.resolve(juceScripts, "." + urlPath.slice("/js/juce".length));
        return resolved.startsWith(juceScripts + path.sep) ? resolved : null;
    }
    const resolved = path.resolve(uiRoot, "." + urlPath);
    return resolved.startsWith(uiRoot + path.sep) ? resolved : null;
}

// Serves until close(); `url` ends with "/".
export async function startPageServer() {
    const juceScripts = path.join(juceTree(), "modules", "juce_gui_extra", "native", "javascript");
    const server = createServer(async (request, response) => {
        const urlPath = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
        const file = fileFor(urlPath, juceScripts);
        const type = file && MIME_TYPES[path.extname(file)];
        try {
            if (!type) throw new Error("not served");
            const body = await readFile(file);
            response.writeHead(200, { "Content-Type": type, "Cache-Control": "no-store" });
            response.end(body);
        } catch (error) {
            response.writeHead(404);
            response.end();
        }
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    return {
        url: `http://127.0.0.1:${server.address().port}/`,
        close: () => new Promise((resolve) => server.close(resolve)),
    };
}
