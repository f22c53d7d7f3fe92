// Start-up without answers: the page opened with no native side at all, and with a native side
// whose relays have not answered yet, shows its markup's defaults and nothing fails.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startSession, frames } from "./support/harness.mjs";

let session;
before(async () => { session = await startSession(); });
after(async () => { await session?.close(); });

const MARKUP_DEFAULTS = {
    readouts: ["500 ms", "30%", "0%", "0%", "30%", "100%"],
    arcs: ["117.81", "117.81", "117.81", "117.81", "117.81", "117.81"],
    sync: "OFF",
    syncActive: false,
    version: "",
    lang: "en",
};

const pageState = (page) => page.evaluate(() => {
    const knobs = ["time", "feedback", "spread", "mod", "wet", "dry"];
    return {
        readouts: knobs.map((k) => document.getElementById(`${k}-value`).textContent),
        arcs: knobs.map((k) => document.getElementById(`${k}-vine`).getAttribute("stroke-dashoffset")),
        sync: document.getElementById("sync").textContent,
        syncActive: document.getElementById("sync").classList.contains("active"),
        version: document.getElementById("versionLabel").textContent,
        lang: document.documentElement.lang,
    };
});

const echoes = (page) => page.evaluate(() => [...document.querySelectorAll(".butterfly-echo")].map((e) => [parseFloat(e.style.top), Number(e.style.opacity)]));

// Presses, drags, wheels and clicks on every control.
async function handleEverything(page) {
    for (const id of ["time", "feedback", "dry"]) {
        const b = await page.evaluate((k) => {
            const r = document.getElementById(`${k}-knob`).getBoundingClientRect();
            return { x: r.left + 30, y: r.top + 30 };
        }, id);
        await page.mouse.move(b.x, b.y);
        await page.mouse.down();
        await page.mouse.move(b.x, b.y - 40, { steps: 3 });
        await page.mouse.up();
        await page.mouse.wheel(0, -100);
    }
    await page.click("#sync");
    await page.evaluate(() => window.updateLEDMeter(0.5));
    await frames(page, 5);
}

test("with no native side the page shows its markup defaults, lights the meter, and nothing fails", async () => {
    const { page, close, console: messages } = await session.open({ native: false });
    assert.deepEqual(await pageState(page), MARKUP_DEFAULTS);
    assert.ok(messages.some((m) => m.type === "warning" && m.text.startsWith("The 'window.__JUCE__' object is undefined.")),
        "the page library's placeholder is in place");
    // No values yet: no echo shows, strength 0.02, spacing 5 px.
    const layer = await echoes(page);
    assert.equal(layer.length, 20);
    layer.forEach(([top, opacity], i) => assert.deepEqual([top, opacity], [-520 + (i + 1) * 5, 0]));

    await handleEverything(page);
    assert.equal(await page.evaluate(() => document.querySelectorAll(".led-segment.active-low").length), 5);
    assert.deepEqual(messages.filter((m) => m.type === "pageerror"), []);
    await close();
});

test("until the relays answer, the knobs keep their markup readouts and empty arcs", async () => {
    const { page, host, close, console: messages } = await session.open({ answerRelays: false });
    await frames(page, 3);
    assert.deepEqual(await pageState(page), { ...MARKUP_DEFAULTS, version: "v1.9.1" });
    await host.clearLog();
    await handleEverything(page);
    await host.idle();
    assert.deepEqual(await pageState(page), { ...MARKUP_DEFAULTS, version: "v1.9.1" }, "nothing is drawn that the host did not report");
    assert.deepEqual(messages.filter((m) => m.type === "pageerror" || m.type === "error"), []);
    await close();
});
