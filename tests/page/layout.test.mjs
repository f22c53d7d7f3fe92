// The page's geometry at the editor's 700 x 196 view, in every display language, and its
// native-panel feel: no scrolling, no selection, no context menu.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { startSession, box, LANGUAGES, outputDir, VIEW } from "./support/harness.mjs";

let session;
before(async () => { session = await startSession(); });
after(async () => { await session?.close(); });

const CAPTION_HEIGHT = 12 * 1.1111;
const CONTROLS_TOP = 54;
const KNOB_TOP = CONTROLS_TOP + CAPTION_HEIGHT + 4;
const KNOB_COLUMNS = { time: 115, feedback: 195, spread: 275, mod: 355, wet: 435, dry: 515 };

function near(actual, expected, what, tolerance = 0.05) {
    assert.ok(Math.abs(actual - expected) <= tolerance, `${what}: ${actual} is not ${expected}`);
}

function assertBox(actual, expected, what) {
    assert.ok(actual, `${what} is missing`);
    for (const [field, value] of Object.entries(expected)) near(actual[field], value, `${what} ${field}`);
}

for (const language of LANGUAGES) {
    test(`boxes sit at their canvas coordinates in ${language}`, async () => {
        const view = await session.open({ uiLanguage: language });
        const { page } = view;
        assert.equal(await page.evaluate(() => document.documentElement.lang), language);

        assertBox(await box(page, ".container"), { x: 0, y: 0, width: 700, height: 196 }, "container");
        assertBox(await box(page, ".paper-background"), { x: 0, y: 0, width: 700, height: 196 }, "paper");
        assertBox(await box(page, ".butterfly-overlay"), { x: -50, y: -520, width: 800, height: 1280 }, "butterfly");
        assertBox(await box(page, ".header"), { x: 16, y: 8, width: 610, height: 26 }, "header");
        assertBox(await box(page, ".title"), { x: 16 }, "title");
        assertBox(await box(page, ".preset-bar"), { right: 626 }, "preset bar");
        assertBox(await box(page, ".controls-row"), { x: 20, y: 50, width: 615, height: 130 }, "controls row");

        assertBox(await box(page, "#sync-container"), { x: 30, y: CONTROLS_TOP }, "SYNC column");
        const syncColumn = await box(page, "#sync-container");
        const face = await box(page, "#sync");
        assertBox(face, { y: KNOB_TOP, width: 64, height: 24 }, "SYNC face");
        near(face.x + face.width / 2, syncColumn.x + syncColumn.width / 2, "SYNC face centred in its column");
        assert.ok(syncColumn.width >= 64, "SYNC column at least as wide as the face");

        for (const [name, x] of Object.entries(KNOB_COLUMNS)) {
            assertBox(await box(page, `#${name}-container`), { x, y: CONTROLS_TOP, width: 60 }, `${name} column`);
            assertBox(await box(page, `#${name}-container .knob-label`), { y: CONTROLS_TOP, height: CAPTION_HEIGHT }, `${name} caption`);
            const caption = await box(page, `#${name}-container .knob-label`);
            near(caption.x + caption.width / 2, x + 30, `${name} caption centred over its knob`);
            assertBox(await box(page, `#${name}-knob`), { x, y: KNOB_TOP, width: 60, height: 60 }, `${name} knob`);
            assertBox(await box(page, `#${name}-value`), { y: KNOB_TOP + 64 }, `${name} readout`);
        }

        assertBox(await box(page, ".led-meter-container"), { x: 629, y: 25, width: 50, height: 155 }, "meter column");
        assertBox(await box(page, "#led-meter"), { x: 645, y: 25 + CAPTION_HEIGHT + 4, width: 18, height: 140 }, "meter");

        const footer = await box(page, ".footer-brand");
        near(footer.bottom, 190, "footer bottom");
        near(footer.x + footer.width / 2, 350, "footer centre", 0.5);
        await view.close();
    });
}

test("nothing scrolls, nothing outside the canvas shows, and the page never selects or opens a menu", async () => {
    const { page, close } = await session.open({});
    const extent = await page.evaluate(() => ({
        scrollWidth: document.scrollingElement.scrollWidth,
        scrollHeight: document.scrollingElement.scrollHeight,
        overflow: getComputedStyle(document.querySelector(".container")).overflow,
    }));
    assert.deepEqual(extent, { scrollWidth: 700, scrollHeight: 196, overflow: "hidden" });

    await page.mouse.wheel(0, 400);
    assert.deepEqual(await page.evaluate(() => [window.scrollX, window.scrollY]), [0, 0]);

    // A drag across the title, captions and footer selects nothing.
    await page.mouse.move(10, 20);
    await page.mouse.down();
    await page.mouse.move(690, 190, { steps: 8 });
    await page.mouse.up();
    assert.equal(await page.evaluate(() => String(window.getSelection())), "");

    const menuPrevented = await page.evaluate(() => {
        const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true, button: 2 });
        document.querySelector(".title").dispatchEvent(event);
        return event.defaultPrevented;
    });
    assert.equal(menuPrevented, true);
    await close();
});

test("the footer shows the maker's line and, once the native side answers, the version with a capital V", async () => {
    const { page, host, close } = await session.open({ natives: { getPluginVersion: { hold: true } } });
    const footerText = () => page.evaluate(() => document.querySelector(".footer-brand").innerText);
    assert.equal(await footerText(), "HALVERN AUDIO");
    await host.release("getPluginVersion", "1.9.1");
    assert.equal(await page.evaluate(() => document.getElementById("versionLabel").textContent), "v1.9.1");
    assert.match(await footerText(), /^HALVERN AUDIO\s*V1\.9\.1$/);
    const footer = await box(page, ".footer-brand");
    near(footer.x + footer.width / 2, 350, "footer centre", 0.5);
    await close();
});

test("an empty version answer leaves only the maker's line", async () => {
    const { page, close } = await session.open({ natives: { getPluginVersion: { result: "" } } });
    assert.equal(await page.evaluate(() => document.getElementById("versionLabel").textContent), "");
    await close();
});

test("a screenshot per language for review", async () => {
    await mkdir(outputDir, { recursive: true });
    for (const language of LANGUAGES) {
        const { page, host, close } = await session.open({ uiLanguage: language });
        await host.sendLevel(0.05);
        await page.evaluate(() => document.fonts.ready);
        await page.waitForTimeout(300); // eased arcs and segment fades settle
        const file = path.join(outputDir, `page-${language}.png`);
        const image = await page.screenshot({ path: file });
        assert.equal(image.readUInt32BE(16), VIEW.width);
        assert.equal(image.readUInt32BE(20), VIEW.height);
        await close();
    }
});
