// The settings pop-over, the hover-help switch with its stored setting, and the hover-help
// surface: where tips stand, when they open and close, and what survives with hover help off.
import { test, before, after, afterEach } from "node:test";
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { startSession, setLanguage, box, frames, VIEW, LANGUAGES, outputDir } from "./support/harness.mjs";

let session;
before(async () => { session = await startSession(); });
after(async () => { await session?.close(); });

// Local storage outlives a page in the test browser: every test starts with nothing stored.
const openViews = new Set();
async function openView(options = {}) {
    const view = await session.open(options);
    openViews.add(view);
    return {
        ...view,
        close: async () => {
            openViews.delete(view);
            await view.page.evaluate(() => localStorage.clear()).catch(() => {});
            await view.close();
        },
    };
}
afterEach(async () => {
    for (const view of openViews) {
        await view.page.evaluate(() => localStorage.clear()).catch(() => {});
        await view.close();
    }
    openViews.clear();
});

// Inline styles keep a few decimals of a pixel position.
function assertPlacedAt(actual, expected, message) {
    const near = Math.abs(actual.left - expected.left) < 0.01 && Math.abs(actual.top - expected.top) < 0.01;
    assert.ok(near, `${message || "placement"}: at ${actual.left}, ${actual.top}, expected ${expected.left}, ${expected.top}`);
}

const MARGIN = 8;
const STORAGE_KEY = "skv.tipsEnabled";

const popoverOpen = (page) => page.evaluate(() => ({
    shown: !document.getElementById("settings-popover").hidden,
    expanded: document.getElementById("gear-btn").getAttribute("aria-expanded"),
}));
const focusedId = (page) => page.evaluate(() => document.activeElement?.id || "");

// What the hover-help surface shows and where it stands.
const tip = (page) => page.evaluate(() => {
    const surface = document.getElementById("tooltip");
    const r = surface.getBoundingClientRect();
    const title = surface.querySelector(".tip-title");
    return {
        shown: surface.classList.contains("show"),
        ariaHidden: surface.getAttribute("aria-hidden"),
        title: title ? title.textContent : "",
        left: parseFloat(surface.style.left), top: parseFloat(surface.style.top),
        width: r.width, height: r.height, view: { width: window.innerWidth, height: window.innerHeight },
    };
});

// The placement rule, from the pointer (or anchor point) and the surface's size.
function expectedPlace(x, y, { width, height, view }) {
    let left = x + 14;
    let top = y + 16;
    if (left + width > view.width - MARGIN) left = x - width - 14;
    if (top + height > view.height - MARGIN) top = y - height - 12;
    left = Math.min(Math.max(MARGIN, left), Math.max(MARGIN, view.width - width - MARGIN));
    top = Math.min(Math.max(MARGIN, top), Math.max(MARGIN, view.height - height - MARGIN));
    return { left, top };
}

const centreOf = async (page, selector) => {
    const b = await box(page, selector);
    return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
};

async function openGear(page) {
    if (!(await popoverOpen(page)).shown) await page.click("#gear-btn");
}

test("pop-over: the gear toggles it, presses inside keep it, a press outside closes it on the press", async () => {
    const { page, close } = await openView({});
    assert.deepEqual(await popoverOpen(page), { shown: false, expanded: "false" });

    await page.click("#gear-btn");
    assert.deepEqual(await popoverOpen(page), { shown: true, expanded: "true" });
    await page.click("#gear-btn");
    assert.deepEqual(await popoverOpen(page), { shown: false, expanded: "false" });

    await page.click("#gear-btn");
    await page.click("#tips-toggle");
    await page.click(".settings-label >> nth=0");
    await page.selectOption("#lang-select", "fr");
    assert.equal((await popoverOpen(page)).shown, true, "switch, captions and select keep it open");

    // A press on a knob closes it before the release, so a drag never moves under it.
    const knob = await centreOf(page, "#mod-knob");
    await page.mouse.move(knob.x, knob.y);
    await page.mouse.down();
    assert.deepEqual(await popoverOpen(page), { shown: false, expanded: "false" });
    await page.mouse.up();
    await close();
});

test("pop-over: Escape closes it and gives the focus back to the gear, with no tip left showing", async () => {
    const { page, close } = await openView({});
    await page.click("#gear-btn");
    await page.keyboard.press("Tab"); // into the pop-over: the language select shows its tip
    assert.equal(await focusedId(page), "lang-select");
    assert.equal((await tip(page)).shown, true);

    await page.keyboard.press("Escape");
    assert.deepEqual(await popoverOpen(page), { shown: false, expanded: "false" });
    assert.equal(await focusedId(page), "gear-btn");
    assert.equal((await tip(page)).shown, false);
    await close();
});

test("the switch's face, aria-pressed and accessible name follow the state in every language", async () => {
    const faces = {
        "en": { on: "On", off: "Off", name: "Toggle hover help" },
        "fr": { on: "Marche", off: "Arrêt", name: "Activer ou désactiver les infobulles" },
        "zh-Hans": { on: "开", off: "关", name: "开关悬停帮助" },
    };
    const { page, close } = await openView({});
    const face = () => page.evaluate(() => {
        const toggle = document.getElementById("tips-toggle");
        return { text: toggle.textContent, pressed: toggle.getAttribute("aria-pressed"), name: toggle.getAttribute("aria-label") };
    });
    await openGear(page);
    for (const [language, expected] of Object.entries(faces)) {
        await setLanguage(page, language);
        assert.deepEqual(await face(), { text: expected.on, pressed: "true", name: expected.name }, language);
        await page.click("#tips-toggle");
        assert.deepEqual(await face(), { text: expected.off, pressed: "false", name: expected.name }, language);
        await page.click("#tips-toggle");
    }
    // A switch while off repaints the off face.
    await page.click("#tips-toggle");
    await setLanguage(page, "fr");
    assert.equal((await face()).text, "Arrêt");
    await close();
});

test("the stored setting: only the exact text false turns hover help off; an unreadable store counts as on", async () => {
    const cases = [
        { stored: null, on: true },
        { stored: "false", on: false },
        { stored: "False", on: true },
        { stored: "true", on: true },
        { stored: "0", on: true },
        { stored: "false", readThrows: true, on: true },
    ];
    for (const { stored, readThrows, on } of cases) {
        const view = await openView(stored === null ? {} : { localStorage: { [STORAGE_KEY]: stored } });
        if (readThrows) {
            await view.page.addInitScript(() => {
                Storage.prototype.getItem = () => { throw new Error("storage unavailable"); };
            });
            await view.page.reload({ waitUntil: "load" });
            await view.host.idle();
        }
        const pressed = await view.page.evaluate(() => document.getElementById("tips-toggle").getAttribute("aria-pressed"));
        assert.equal(pressed, String(on), JSON.stringify({ stored, readThrows }));
        await view.close();
    }
});

test("a switch click stores true or false; a store that refuses the write leaves the switch working", async () => {
    const view = await openView({});
    const { page } = view;
    const stored = () => page.evaluate((key) => localStorage.getItem(key), STORAGE_KEY);
    await openGear(page);
    await page.click("#tips-toggle");
    assert.equal(await stored(), "false");
    await page.click("#tips-toggle");
    assert.equal(await stored(), "true");

    await page.evaluate(() => {
        Storage.prototype.setItem = () => { throw new Error("quota exceeded"); };
    });
    await page.click("#tips-toggle");
    assert.equal(await page.evaluate(() => document.getElementById("tips-toggle").getAttribute("aria-pressed")), "false");
    assert.equal(await stored(), "true", "the old value stays");
    assert.deepEqual(view.console.filter((m) => m.type === "pageerror"), []);
    await view.close();
});

test("a tip follows the pointer through one control cell and stands where the placement rule says", async () => {
    const { page, close } = await openView({});
    // Caption, knob and readout of FEEDBACK: one anchor, one tip, following the pointer.
    const points = [];
    for (const selector of ["#feedback-knob", "#feedback-container .knob-label", "#feedback-value"]) points.push(await centreOf(page, selector));
    await page.mouse.move(points[0].x, points[0].y);
    for (const point of points) {
        await page.mouse.move(point.x, point.y, { steps: 4 });
        const shown = await tip(page);
        assert.equal(shown.shown, true);
        assert.equal(shown.title, "FEEDBACK");
        assertPlacedAt(shown, expectedPlace(point.x, point.y, shown));
        // At the knob's centre the tip flips upwards and is held 8 px below the top edge.
        if (point === points[0]) assert.equal(shown.top, MARGIN);
    }

    // Near the right edge the tip goes left of the pointer.
    const dry = await centreOf(page, "#dry-knob");
    await page.mouse.move(dry.x, dry.y, { steps: 4 });
    const right = await tip(page);
    assert.equal(right.title, "DRY");
    assertPlacedAt(right, { left: dry.x - right.width - 14, top: MARGIN }, "flipped left");

    // Leaving every anchor hides it.
    await page.mouse.move(300, 38);
    assert.equal((await tip(page)).shown, false);
    await close();
});

test("placement numbers: flip, then clamp to 8 px on every edge", async () => {
    const { page, close } = await openView({});
    // A probe anchor over the view but its last pixel row, so the pointer can leave it and
    // come back for a fresh show.
    await page.evaluate(() => {
        const probe = document.createElement("div");
        probe.id = "probe";
        probe.style.cssText = "position:fixed;left:0;top:0;width:700px;height:195px;z-index:80";
        probe.setAttribute("data-tip-title", "Probe");
        probe.setAttribute("data-tip", "x");
        document.body.append(probe);
    });
    const showAt = async (x, y) => {
        await page.mouse.move(x, 195.5);
        await page.mouse.move(x, y);
        return tip(page);
    };
    const cases = [
        { x: 100, y: 20, expect: () => ({ left: 114, top: 36 }) },                     // right of and below
        { x: 690, y: 20, expect: (t) => ({ left: 690 - t.width - 14, top: 36 }) },     // flipped left
        { x: 100, y: 190, expect: (t) => ({ left: 114, top: 190 - t.height - 12 }) },  // flipped above
    ];
    for (const { x, y, expect } of cases) {
        const shown = await showAt(x, y);
        assert.ok(shown.shown, `shown at ${x}, ${y}`);
        assertPlacedAt(shown, expect(shown), `at ${x}, ${y}`);
    }

    // A tip taller than the view less both margins stays 8 px below the top edge.
    await page.evaluate(() => document.getElementById("probe").setAttribute("data-tip", "A long line of help text. ".repeat(60)));
    const tall = await showAt(400, 150);
    assert.ok(tall.height > VIEW.height - 2 * MARGIN);
    assert.equal(tall.top, MARGIN);

    // In a narrow view a flipped tip that would leave on the left is pinned 8 px from it.
    await page.setViewportSize({ width: 320, height: 196 });
    await page.evaluate(() => document.getElementById("probe").setAttribute("data-tip", "Some words to widen the tip. ".repeat(4)));
    const narrow = await showAt(150, 30);
    assert.ok(150 + 14 + narrow.width > 320 - MARGIN && 150 - narrow.width - 14 < MARGIN, "both sides overflow");
    assert.equal(narrow.left, MARGIN);
    assertPlacedAt(narrow, expectedPlace(150, 30, narrow));
    await close();
});

test("no tip during a knob drag or after a press, until the pointer enters an anchor again", async () => {
    const { page, close } = await openView({});
    const feedback = await centreOf(page, "#feedback-knob");
    const wet = await centreOf(page, "#wet-knob");

    await page.mouse.move(feedback.x, feedback.y);
    assert.equal((await tip(page)).shown, true);
    await page.mouse.down();
    assert.equal((await tip(page)).shown, false, "a press hides the tip");
    await page.mouse.move(wet.x, wet.y - 20, { steps: 8 });
    assert.equal((await tip(page)).shown, false, "crossing other cells while dragging shows nothing");
    await page.mouse.up();
    await page.mouse.move(wet.x, wet.y, { steps: 2 });
    assert.equal((await tip(page)).shown, false, "the release alone opens nothing");

    // After a press, moving inside the same element keeps it shut, until the pointer enters
    // one of the anchor's elements again.
    const readout = await centreOf(page, "#wet-value");
    await page.mouse.move(readout.x, readout.y, { steps: 3 });
    assert.deepEqual([(await tip(page)).shown, (await tip(page)).title], [true, "WET"]);
    await page.mouse.down();
    await page.mouse.up();
    await page.mouse.move(readout.x + 1, readout.y);
    assert.equal((await tip(page)).shown, false);
    const caption = await centreOf(page, "#wet-container .knob-label");
    await page.mouse.move(caption.x, caption.y, { steps: 3 });
    assert.deepEqual([(await tip(page)).shown, (await tip(page)).title], [true, "WET"]);
    await close();
});

test("keyboard focus opens the anchor's tip at its bottom centre; a click's focus does not", async () => {
    const { page, close } = await openView({});
    const expectTipUnder = async (selector, title) => {
        const anchor = await box(page, selector);
        const shown = await tip(page);
        assert.equal(shown.shown, true, selector);
        assert.equal(shown.ariaHidden, "false");
        assert.equal(shown.title, title);
        assertPlacedAt(shown, expectedPlace(anchor.x + anchor.width / 2, anchor.bottom, shown), selector);
    };

    // The pointer stays on the gear: a focus that followed the press must not open its tip.
    await page.click("#gear-btn");
    assert.equal(await focusedId(page), "gear-btn");
    assert.equal((await tip(page)).shown, false);

    await page.mouse.move(350, 38);
    await page.keyboard.press("Tab");
    assert.equal(await focusedId(page), "lang-select");
    await expectTipUnder("#lang-select", "Language");
    await page.keyboard.press("Shift+Tab");
    assert.equal(await focusedId(page), "gear-btn");
    await expectTipUnder("#gear-btn", "Settings");

    await page.keyboard.press("Escape");
    const after = await tip(page);
    assert.deepEqual([after.shown, after.ariaHidden], [false, "true"], "Escape hides it");
    await close();
});

test("with hover help off only the gear and the switch keep their tips; switching off hides a shown tip", async () => {
    const { page, close } = await openView({ localStorage: { [STORAGE_KEY]: "false" } });
    const hover = async (selector) => {
        await page.mouse.move(350, 38);
        const c = await centreOf(page, selector);
        await page.mouse.move(c.x, c.y, { steps: 2 });
        return tip(page);
    };
    assert.equal((await hover("#feedback-knob")).shown, false);
    assert.equal((await hover("#sync")).shown, false);
    assert.equal((await hover("#gear-btn")).title, "Settings");
    await page.click("#gear-btn");
    assert.equal((await hover("#tips-toggle")).title, "Hover Help");
    assert.equal((await hover("#lang-select")).shown, false);

    // Turned on and then off again from the keyboard while the switch shows its tip.
    await page.mouse.move(350, 38);
    await page.focus("#tips-toggle");
    await page.keyboard.press("Space");
    assert.equal((await hover("#feedback-knob")).title, "FEEDBACK");
    await page.mouse.move(350, 38);
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Tab");
    assert.equal(await focusedId(page), "tips-toggle");
    assert.equal((await tip(page)).shown, true);
    await page.keyboard.press("Space");
    assert.equal((await tip(page)).shown, false);
    await close();
});

test("a shown tip goes when the pointer leaves the view without crossing an element", async () => {
    // As the browser reports a window coming over the view under the pointer, or the view hidden.
    const ways = {
        "the pointer leaves with no element to go to": (page) => page.evaluate(() =>
            document.querySelector("#feedback-knob").dispatchEvent(new PointerEvent("pointerout", { bubbles: true, relatedTarget: null }))),
        "the pointer leaves the document": (page) => page.evaluate(() => {
            document.documentElement.dispatchEvent(new PointerEvent("pointerleave"));
            document.documentElement.dispatchEvent(new MouseEvent("mouseleave"));
        }),
        "the window over the view takes the focus": (page) => page.evaluate(() => window.dispatchEvent(new FocusEvent("blur"))),
        "the view is hidden": (page) => page.evaluate(() => {
            Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
            document.dispatchEvent(new Event("visibilitychange"));
        }),
    };

    for (const [way, leave] of Object.entries(ways)) {
        const { page, close } = await openView({});
        const knob = await centreOf(page, "#feedback-knob");
        await page.mouse.move(350, 38);
        await page.mouse.move(knob.x, knob.y, { steps: 2 });
        assert.equal((await tip(page)).shown, true, `${way}: no tip to begin with`);
        await leave(page);
        assert.equal((await tip(page)).shown, false, `${way}: the tip stays`);
        await close();
    }
});

test("a tip keeps its text through a language switch until it is shown again", async () => {
    const { page, close } = await openView({});
    const time = await centreOf(page, "#time-knob");
    await page.mouse.move(time.x, time.y);
    assert.equal((await tip(page)).title, "TIME");
    await setLanguage(page, "fr");
    assert.equal((await tip(page)).title, "TIME");
    await page.mouse.move(350, 38);
    await page.mouse.move(time.x, time.y, { steps: 2 });
    assert.equal((await tip(page)).title, "DURÉE");
    await close();
});

test("start-up guard: a failure in the hover-help set-up is logged and leaves the rest of the page working", async () => {
    const view = await openView({ presets: ["Slapback"], currentPreset: "Slapback" });
    const { page, host } = view;
    await page.addInitScript(() => {
        const add = EventTarget.prototype.addEventListener;
        EventTarget.prototype.addEventListener = function (type, ...rest) {
            if (this === document && type === "pointerover") throw new Error("listener refused");
            return add.call(this, type, ...rest);
        };
    });
    view.console.length = 0;
    await page.reload({ waitUntil: "load" });
    await host.idle();

    const failures = view.console.filter((m) => m.type === "error" && m.text.startsWith("i18n init failed:"));
    assert.equal(failures.length, 1, JSON.stringify(view.console));
    assert.equal(await page.evaluate(() => document.getElementById("presetName").textContent), "Slapback", "the preset bar still starts");
    await page.click("#gear-btn");
    assert.equal((await popoverOpen(page)).shown, true, "the pop-over was set up before the guard");
    await page.click("#tips-toggle");
    assert.equal(await page.evaluate(() => document.getElementById("tips-toggle").getAttribute("aria-pressed")), "true",
        "the switch's set-up after the failure was skipped");
    await view.close();
});

test("a missing settings element is reported in the console and the rest keeps working", async () => {
    const cases = [
        { id: "settings-popover", type: "warning", text: "settings popover missing - language selector unavailable" },
        { id: "tips-toggle", type: "error", text: "Missing tips-toggle element" },
        { id: "tooltip", type: "warning", text: "tooltip surface missing - hover-help unavailable" },
    ];
    for (const { id, type, text } of cases) {
        const view = await openView({});
        const { page, host } = view;
        // Removed once the markup is parsed, before the page's module runs.
        await page.addInitScript((missing) => {
            document.addEventListener("readystatechange", () => {
                if (document.readyState === "interactive") document.getElementById(missing)?.remove();
            });
        }, id);
        view.console.length = 0;
        await page.reload({ waitUntil: "load" });
        await host.idle();
        assert.ok(view.console.some((m) => m.type === type && m.text === text), `${id}: ${JSON.stringify(view.console)}`);

        // Pointing, pressing, keys and the gear raise no error.
        const knob = await centreOf(page, "#time-knob");
        await page.mouse.move(knob.x, knob.y, { steps: 2 });
        await page.click("#gear-btn");
        await page.keyboard.press("Escape");
        assert.deepEqual(view.console.filter((m) => m.type === "pageerror"), [], id);
        await view.close();
    }
});

test("screenshots for review: the open dropdown, the open pop-over and a shown tip, in each language", async () => {
    await mkdir(outputDir, { recursive: true });
    const shown = (page) => page.evaluate(() => ({
        list: document.getElementById("presetDropdown").classList.contains("show"),
        popover: !document.getElementById("settings-popover").hidden,
        tip: document.getElementById("tooltip").classList.contains("show"),
        lang: document.documentElement.lang,
    }));
    for (const language of LANGUAGES) {
        const view = await openView({ uiLanguage: language, presets: ["Ambient Wash", "Dotted Eighth", "Slapback", "Tape Echo"], currentPreset: "Dotted Eighth" });
        const { page, host } = view;

        // The pop-over with the language select's tip painted above it.
        await page.click("#gear-btn");
        const select = await centreOf(page, "#lang-select");
        await page.mouse.move(select.x, select.y, { steps: 3 });
        assert.deepEqual(await shown(page), { list: false, popover: true, tip: true, lang: language });
        await frames(page, 10); // the tip's fade-in
        await page.screenshot({ path: path.join(outputDir, `settings-tip-${language}.png`) });

        // The open list; the gear's click leaves it open, so both show together.
        await page.click("#presetName");
        await host.idle();
        await page.click("#gear-btn");
        assert.deepEqual(await shown(page), { list: true, popover: true, tip: false, lang: language });
        await frames(page, 10);
        await page.screenshot({ path: path.join(outputDir, `preset-list-${language}.png`) });
        await view.close();
    }
});
