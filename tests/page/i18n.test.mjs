// Display languages: every caption, accessible name, tip and dialog text in every language, the
// language start-up with the native side, language switches, and the console messages of failures.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { startSession, setLanguage, LANGUAGES } from "./support/harness.mjs";

const TEXTS = JSON.parse(await readFile(new URL("./fixtures/texts.json", import.meta.url), "utf8"));

let session;
before(async () => { session = await startSession(); });
after(async () => { await session?.close(); });

const CAPTIONS = {
    "#time-container .knob-label": "label.time",
    "#feedback-container .knob-label": "label.feedback",
    "#spread-container .knob-label": "label.spread",
    "#mod-container .knob-label": "label.mod",
    "#wet-container .knob-label": "label.wet",
    "#dry-container .knob-label": "label.dry",
    "#sync-container .toggle-label": "label.sync",
    "#sync": "label.off",
    ".led-meter-label": "label.out",
};

const CONTROL_CELLS = ["tip.sync", "tip.time", "tip.feedback", "tip.spread", "tip.mod", "tip.wet", "tip.dry"];

// Paints a scratch element bound to each key, the way other parts of the page bind theirs.
const paintLabels = (page, keys) => page.evaluate((list) => {
    const scratch = document.createElement("span");
    document.body.appendChild(scratch);
    const painted = {};
    for (const key of list) {
        window.__setLabel(scratch, key);
        painted[key] = [scratch.textContent, scratch.getAttribute("data-label")];
    }
    scratch.remove();
    return painted;
}, keys);

const trAll = (page, keys, language) => page.evaluate(async ([list, lang]) => {
    const { tr } = await import("./js/i18n.js");
    return Object.fromEntries(list.map((key) => [key, tr(key, lang)]));
}, [keys, language]);

test("every label, tip and dialog text in every language is the table's, exactly", async () => {
    const { page, close } = await session.open({});
    const labelKeys = Object.keys(TEXTS.labels);
    assert.equal(labelKeys.length, 26);
    const tipKeys = [...Object.keys(TEXTS.tips), ...Object.keys(TEXTS.dialog)];
    assert.equal(tipKeys.length, 14);
    for (const language of LANGUAGES) {
        await setLanguage(page, language);
        const painted = await paintLabels(page, labelKeys);
        for (const key of labelKeys) {
            const expected = TEXTS.labels[key][language];
            assert.deepEqual(painted[key], [expected, expected], `${key} in ${language}`);
        }
        const tips = await trAll(page, tipKeys, language);
        for (const [key, entry] of Object.entries(TEXTS.tips)) assert.deepEqual(tips[key], entry[language], `${key} in ${language}`);
        for (const [key, entry] of Object.entries(TEXTS.dialog)) assert.deepEqual(tips[key], { t: entry[language], b: "" }, `${key} in ${language}`);
    }
    await close();
});

test("the page's captions and the control cells' tips follow the language the native side reports", async () => {
    for (const language of LANGUAGES) {
        const { page, close } = await session.open({ uiLanguage: language });
        const state = await page.evaluate(([captions, cells]) => ({
            lang: document.documentElement.lang,
            captions: Object.fromEntries(Object.keys(captions).map((s) => {
                const element = document.querySelector(s);
                return [s, [element.textContent, element.getAttribute("data-label")]];
            })),
            tips: Object.fromEntries(cells.map(([key, selector]) => {
                const element = document.querySelector(selector);
                return [key, { t: element.getAttribute("data-tip-title"), b: element.getAttribute("data-tip") }];
            })),
        }), [CAPTIONS, CONTROL_CELLS.map((key) => [key, TEXTS.tipAnchors[key]])]);

        assert.equal(state.lang, language);
        for (const [selector, key] of Object.entries(CAPTIONS)) {
            const expected = TEXTS.labels[key][language];
            assert.deepEqual(state.captions[selector], [expected, expected], `${selector} in ${language}`);
        }
        for (const key of CONTROL_CELLS) assert.deepEqual(state.tips[key], TEXTS.tips[key][language], `${key} in ${language}`);
        await close();
    }
});

test("the page paints English first and switches when the stored language arrives; never-translated texts stay", async () => {
    const { page, host, close } = await session.open({ natives: { getUiLanguage: { hold: true } } });
    const snapshot = () => page.evaluate(() => ({
        lang: document.documentElement.lang,
        time: document.querySelector("#time-container .knob-label").textContent,
        title: document.querySelector(".title").textContent,
        maker: document.querySelector(".footer-brand span").textContent,
        readout: document.getElementById("time-value").textContent,
    }));
    assert.deepEqual(await snapshot(), { lang: "en", time: "TIME", title: "HALVERN SKARVEL", maker: "Halvern Audio", readout: "500 ms" });
    await host.release("getUiLanguage", "fr");
    assert.deepEqual(await snapshot(), { lang: "fr", time: "DURÉE", title: "HALVERN SKARVEL", maker: "Halvern Audio", readout: "500 ms" });
    await close();
});

test("a language code outside the three switches the page to English", async () => {
    const { page, close } = await session.open({ natives: { getUiLanguage: { result: "de" } } });
    const state = () => page.evaluate(() => [document.documentElement.lang, document.querySelector(".led-meter-label").textContent]);
    assert.deepEqual(await state(), ["en", "OUT"]);
    for (const code of ["fr", "FR", "zh", ""]) {
        await setLanguage(page, "zh-Hans");
        await setLanguage(page, code);
        assert.deepEqual(await state(), code === "fr" ? ["fr", "SORTIE"] : ["en", "OUT"], `code ${JSON.stringify(code)}`);
    }
    await close();
});

test("the SYNC face is repainted by a language switch while it is on", async () => {
    const { page, close } = await session.open({ params: { sync: true } });
    const face = () => page.evaluate(() => document.getElementById("sync").textContent);
    assert.equal(await face(), "ON");
    await setLanguage(page, "fr");
    assert.equal(await face(), "MARCHE");
    await setLanguage(page, "zh-Hans");
    assert.equal(await face(), "开");
    assert.equal(await page.evaluate(() => document.getElementById("time-value").textContent), "1/8");
    await close();
});

test("picking a language in the select switches the page and tells the native side the language in force", async () => {
    const { page, host, close } = await session.open({});
    await host.clearLog();
    await page.click("#gear-btn");
    await page.selectOption("#lang-select", "zh-Hans");
    await host.idle();
    assert.equal(await page.evaluate(() => document.documentElement.lang), "zh-Hans");
    const calls = (await host.log()).filter((entry) => entry.kind === "call" && entry.name === "setUiLanguage");
    assert.deepEqual(calls.map((entry) => entry.args), [["zh-Hans"]]);
    await close();
});

test("label bindings: values are kept as JSON, bad JSON and unknown keys are reported and shown plainly", async () => {
    const { page, close, console: messages } = await session.open({});
    const result = await page.evaluate(() => {
        const element = document.querySelector("#mod-container .knob-label");
        window.__setLabel(element, "label.wet", { level: 3 });
        const withValues = [element.textContent, element.getAttribute("data-i18n-vars")];
        window.__setLabel(element, "label.dry");
        const withoutValues = [element.textContent, element.getAttribute("data-i18n-vars")];
        element.setAttribute("data-i18n-vars", "{oops");
        window.__reapplyI18n();
        const badVars = element.textContent;
        window.__setLabel(element, "label.nope");
        return { withValues, withoutValues, badVars, unknown: [element.textContent, element.getAttribute("data-label")] };
    });
    assert.deepEqual(result, {
        withValues: ["WET", '{"level":3}'],
        withoutValues: ["DRY", null],
        badVars: "DRY",
        unknown: ["label.nope", "label.nope"],
    });
    const tip = await page.evaluate(async () => (await import("./js/i18n.js")).tr("tip.nope", "fr"));
    assert.deepEqual(tip, { t: "tip.nope", b: "" });
    const warnings = messages.filter((m) => m.type === "warning").map((m) => m.text);
    for (const expected of ["i18n: bad vars on label.dry", "i18n: missing label key label.nope", "i18n: missing key tip.nope"])
        assert.ok(warnings.includes(expected), `${expected} in ${JSON.stringify(warnings)}`);
    await close();
});

test("a normal start-up logs nothing (the browser's own icon request aside)", async () => {
    const { close, console: messages } = await session.open({ uiLanguage: "fr" });
    assert.deepEqual(messages.filter((m) => !m.url.endsWith("/favicon.ico")), []);
    await close();
});

// Failure injections, each added before the page's scripts run.
const FAILURES = [
    {
        what: "the language functions cannot be fetched",
        inject: () => {
            const functions = window.__JUCE__.initialisationData.__juce__functions;
            window.__JUCE__.initialisationData.__juce__functions = {
                includes: (name) => {
                    if (name === "getUiLanguage") throw new Error("no language functions");
                    return functions.includes(name);
                },
            };
        },
        message: { type: "warning", prefix: "Language preference not available, session-only:" },
    },
    {
        what: "reading the stored language fails",
        options: { brokenLinkFor: ["getUiLanguage"] },
        message: { type: "warning", prefix: "Could not read language preference:" },
    },
    {
        what: "the first English paint throws",
        inject: () => {
            const setAttribute = Element.prototype.setAttribute;
            Element.prototype.setAttribute = function (name, value) {
                if (name === "data-tip-title") throw new Error("tips refused");
                return setAttribute.call(this, name, value);
            };
        },
        message: { type: "error", prefix: "i18n init failed:" },
    },
    {
        what: "a tip anchor is missing",
        inject: () => {
            // Taken away once the markup is parsed, before the page's module runs.
            document.addEventListener("readystatechange", () => {
                if (document.readyState === "interactive") document.getElementById("dry-container").removeAttribute("id");
            });
        },
        // Once for the English paint, once for the stored French.
        message: { type: "warning", prefix: "i18n: tip target not found: #dry-container", count: 2 },
    },
];

for (const { what, inject, options = {}, message } of FAILURES) {
    test(`when ${what}, the console says so and the controls still work`, async () => {
        const { page, host, close, console: messages } = await session.open({ ...options, uiLanguage: "fr", waitForIdle: false });
        if (inject) {
            await page.addInitScript(inject);
            messages.length = 0;
            await page.reload({ waitUntil: "load" });
        }
        await host.idle();
        const matching = messages.filter((m) => m.type === message.type && m.text.startsWith(message.prefix));
        assert.equal(matching.length, message.count ?? 1, JSON.stringify(messages));
        assert.ok(!messages.some((m) => m.type === "pageerror"), JSON.stringify(messages));
        assert.equal(await page.evaluate(() => document.getElementById("feedback-value").textContent), "30%");
        await host.setParameter("feedback", 64);
        assert.equal(await page.evaluate(() => document.getElementById("feedback-value").textContent), "64%");
        await close();
    });
}
