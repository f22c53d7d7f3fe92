// Test harness for the editor page: Debian's Chromium driven by playwright-core, the page served
// from ui/ (JUCE's page library from the JUCE tree), and the stand-in native side (native-side.js).
//
//   const session = await startSession();            // server + browser, once per test file
//   const view = await session.open({ params: { feedback: 52.5 } });
//   await view.host.idle();                          // every message handled, both ways
//   await view.host.log();                           // what the host saw: values, gestures, calls
//   await view.close();  await session.close();
//
// open(options):
//   native: false       no native side at all (the page library puts its placeholder in place)
//   params, answerRelays, natives, uiLanguage, presets, factoryPresets, currentPreset
//                       passed to the stand-in (see native-side.js)
//   localStorage        { key: text } stored for the page's origin before the page first loads
//   waitForIdle         false: return right after the document has loaded
//   clockPausedAt       epoch ms: the page's clock is fake and stands still at this instant from the
//                       document's first script on; only page.clock.runFor() etc. move it
// Every view is a browser context of its own (own local storage, own page clock).
// view: { page, host, console, close }; `console` collects { type, text, url } of every console
// message. host wraps window.__standIn: log(), clearLog(), parameter(id), setParameter(id, plain),
// emit(eventId, payload), setNative(name, spec), release(name, result), pending(name), idle(),
// sendLevel(level) (the editor's timer call, level written with four decimals).
import { chromium } from "playwright-core";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { startPageServer } from "./server.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const standInScript = path.join(here, "native-side.js");

export const VIEW = { width: 700, height: 196 };
export const outputDir = process.env.SKARVEL_PAGE_OUTPUT || path.resolve(here, "..", "output");

const CHROMIUM_ARGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
];

export async function startSession() {
    const server = await startPageServer();
    // Playwright gives the browser a fresh temporary profile of its own and removes it at close.
    const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: CHROMIUM_ARGS });

    // Each view is its own browser context: its own local storage and its own page clock.
    async function open(options = {}) {
        const context = await browser.newContext({ viewport: VIEW });
        const { native = true, localStorage = null, waitForIdle = true, clockPausedAt, ...standInConfig } = options;
        if (native) {
            // Registered before the clock's scripts, so the stand-in takes the browser's real timers
            // (it refuses to start on fake ones: a stopped clock would hold its messages for ever).
            await context.addInitScript((config) => { window.__standInConfig = config; }, standInConfig);
            await context.addInitScript({ path: standInScript });
        }
        if (clockPausedAt !== undefined) {
            // Set while the context has no document yet: every document it loads starts with the
            // clock stopped at this instant, so no page timer or frame runs on wall-clock time.
            await context.clock.install({ time: clockPausedAt });
            await context.clock.pauseAt(clockPausedAt);
        }
        const page = await context.newPage();
        if (localStorage) {
            // Stored once for the origin, as an earlier editor opening would have left it.
            await page.goto(server.url + "css/eb-garamond.css");
            await page.evaluate((entries) => {
                for (const [key, value] of Object.entries(entries)) window.localStorage.setItem(key, value);
            }, localStorage);
        }
        const messages = [];
        page.on("console", (message) => messages.push({ type: message.type(), text: message.text(), url: message.location().url }));
        page.on("pageerror", (error) => messages.push({ type: "pageerror", text: String(error) }));
        await page.goto(server.url, { waitUntil: "load" });
        if (native && !(await page.evaluate(() => "__standIn" in window)))
            throw new Error(`the native side stand-in did not start: ${JSON.stringify(messages)}`);
        const host = native ? hostOf(page) : null;
        if (host && waitForIdle) await host.idle();
        return { page, host, console: messages, close: () => context.close() };
    }

    async function close() {
        await browser.close();
        await server.close();
    }

    return { open, close, url: server.url };
}

function hostOf(page) {
    const call = (method, ...args) => page.evaluate(([m, a]) => window.__standIn[m](...a), [method, args]);
    return {
        log: () => page.evaluate(() => window.__standIn.log.slice()),
        clearLog: () => call("clearLog"),
        parameter: (id) => call("parameter", id),
        setParameter: async (id, plain) => { await call("setParameter", id, plain); await call("whenIdle"); },
        emit: async (eventId, payload) => { await call("emit", eventId, payload); await call("whenIdle"); },
        setNative: (name, spec) => call("setNative", name, spec),
        release: async (name, result) => { const released = await call("release", name, result); await call("whenIdle"); return released; },
        pending: (name) => call("pending", name),
        idle: () => call("whenIdle"),
        sendLevel: (level) => page.evaluate(`updateLEDMeter(${Number(level).toFixed(4)})`),
    };
}

// Resolves after `count` animation frames of the page.
export function frames(page, count = 1) {
    return page.evaluate((n) => new Promise((resolve) => {
        let left = n;
        const step = () => (--left <= 0 ? resolve() : requestAnimationFrame(step));
        requestAnimationFrame(step);
    }), count);
}

// The page's box of an element, in canvas pixels, or null when absent.
export function box(page, selector) {
    return page.evaluate((s) => {
        const element = document.querySelector(s);
        if (!element) return null;
        const r = element.getBoundingClientRect();
        return { x: r.left, y: r.top, width: r.width, height: r.height, right: r.right, bottom: r.bottom };
    }, selector);
}

// Switches the page's language as a script in the page would, and lets the repaint finish.
export async function setLanguage(page, language) {
    await page.evaluate((code) => window.__setLanguage(code), language);
}

export const LANGUAGES = ["en", "fr", "zh-Hans"];
