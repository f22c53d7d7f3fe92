// The preset bar against the stand-in native side: stepping, the dropdown list and its open
// requests, the save dialog's texts, loading from a file, and names shown as text.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startSession, setLanguage } from "./support/harness.mjs";

let session;
before(async () => { session = await startSession(); });
after(async () => { await session?.close(); });

const PRESETS = ["Ambient Wash", "Dotted Eighth", "Slapback"];

const barName = (page) => page.evaluate(() => document.getElementById("presetName").textContent);
const dropdownShown = (page) => page.evaluate(() => document.getElementById("presetDropdown").classList.contains("show"));
const dropdownRows = (page) => page.evaluate(() => [...document.getElementById("presetDropdown").children].map((row) => ({
    text: row.textContent,
    classes: [...row.classList].sort().join(" "),
})));
const calls = async (host, name) => (await host.log()).filter((e) => e.kind === "call" && e.name === name).map((e) => e.args);
const setNativeState = (page, changes) => page.evaluate((c) => Object.assign(window.__standIn.state, c), changes);

async function clickAndSettle(view, selector) {
    await view.page.click(selector);
    await view.host.idle();
}

test("stepping loads the name the native side answers; an empty answer loads nothing", async () => {
    const view = await session.open({ presets: PRESETS, currentPreset: "Dotted Eighth" });
    const { page, host } = view;
    assert.equal(await barName(page), "Dotted Eighth");

    await host.clearLog();
    await clickAndSettle(view, "#nextPreset");
    assert.deepEqual(await calls(host, "loadPreset"), [["Slapback"]]);
    assert.equal(await barName(page), "Slapback");

    await clickAndSettle(view, "#prevPreset");
    await clickAndSettle(view, "#prevPreset");
    assert.equal(await barName(page), "Ambient Wash");

    await host.setNative("selectNextPreset", { result: "" });
    await host.clearLog();
    await clickAndSettle(view, "#nextPreset");
    assert.deepEqual(await calls(host, "selectNextPreset"), [[]]);
    assert.deepEqual(await calls(host, "loadPreset"), [], "an empty answer sends no load");
    assert.equal(await barName(page), "Ambient Wash");
    await view.close();
});

test("the bar shows the markup's Default until the native side names the current preset", async () => {
    const view = await session.open({ presets: PRESETS, currentPreset: "Slapback", natives: { getCurrentPreset: { hold: true } } });
    assert.equal(await barName(view.page), "Default");
    await view.host.release("getCurrentPreset", "Slapback");
    assert.equal(await barName(view.page), "Slapback");

    const empty = await session.open({ natives: { getCurrentPreset: { result: "" } } });
    assert.equal(await barName(empty.page), "Default", "an empty current name shows Default");
    await empty.close();
    await view.close();
});

test("the dropdown is rebuilt at every open and marks exactly the current row", async () => {
    const view = await session.open({ presets: PRESETS, currentPreset: "Dotted Eighth" });
    const { page, host } = view;

    await host.clearLog();
    await clickAndSettle(view, "#presetName");
    assert.ok(await dropdownShown(page));
    assert.deepEqual(await dropdownRows(page), [
        { text: "Presets", classes: "preset-dropdown-header" },
        { text: "Ambient Wash", classes: "preset-dropdown-item" },
        { text: "Dotted Eighth", classes: "active preset-dropdown-item" },
        { text: "Slapback", classes: "preset-dropdown-item" },
    ]);
    assert.deepEqual((await host.log()).map((e) => e.name), ["getCurrentPreset", "getPresetList"], "re-read at the open");

    await clickAndSettle(view, "#presetName");
    assert.equal(await dropdownShown(page), false, "a second click on the name hides it");

    // The native side changed behind the page's back: the next open shows the new list.
    await setNativeState(page, { presets: [...PRESETS, "Tape Echo"], currentPreset: "Default" });
    await clickAndSettle(view, "#presetName");
    const rows = await dropdownRows(page);
    assert.deepEqual(rows.map((r) => r.text), ["Presets", ...PRESETS, "Tape Echo"]);
    assert.ok(rows.every((r) => !r.classes.includes("active")), "a current name outside the list marks no row");

    await setNativeState(page, { currentPreset: "slapback" });
    await clickAndSettle(view, "#presetName"); // hide
    await clickAndSettle(view, "#presetName"); // open
    assert.ok((await dropdownRows(page)).every((r) => !r.classes.includes("active")), "the match is case-sensitive");
    await view.close();
});

test("an empty list shows only the empty row, in the language in force and following a switch", async () => {
    const view = await session.open({ presets: [], uiLanguage: "fr" });
    const { page } = view;
    await clickAndSettle(view, "#presetName");
    assert.deepEqual(await dropdownRows(page), [{ text: "Aucun préréglage disponible", classes: "empty preset-dropdown-item" }]);

    await clickAndSettle(view, ".preset-dropdown-item.empty");
    assert.ok(await dropdownShown(page), "a click on the empty row changes nothing");

    await setLanguage(page, "zh-Hans");
    assert.deepEqual(await dropdownRows(page), [{ text: "没有可用预设", classes: "empty preset-dropdown-item" }]);
    await view.close();
});

test("a list taller than 150 px scrolls inside the dropdown", async () => {
    const many = Array.from({ length: 30 }, (_, i) => `Preset ${String(i + 1).padStart(2, "0")}`);
    const view = await session.open({ presets: many });
    await clickAndSettle(view, "#presetName");
    const metrics = await view.page.evaluate(() => {
        const list = document.getElementById("presetDropdown");
        list.scrollTop = 10000;
        return { height: list.getBoundingClientRect().height, scrollHeight: list.scrollHeight, clientHeight: list.clientHeight, scrollTop: list.scrollTop };
    });
    assert.equal(metrics.height, 150);
    assert.ok(metrics.scrollHeight > metrics.clientHeight);
    assert.ok(metrics.scrollTop > 0, "the list scrolls");
    assert.deepEqual(await view.page.evaluate(() => [window.scrollX, window.scrollY]), [0, 0], "the page itself does not");
    await view.close();
});

test("of two quick opens only the newer shows the list", async () => {
    const view = await session.open({ presets: PRESETS, natives: { getPresetList: { hold: true } } });
    const { page, host } = view;
    await host.release("getPresetList", PRESETS); // the start-up refresh

    await clickAndSettle(view, "#presetName");
    await clickAndSettle(view, "#presetName");
    assert.equal(await host.pending("getPresetList"), 2);

    await host.release("getPresetList", ["Older Answer"]);
    assert.equal(await dropdownShown(page), false, "the superseded request builds nothing");

    await host.release("getPresetList", ["Newer Answer"]);
    assert.ok(await dropdownShown(page));
    assert.deepEqual((await dropdownRows(page)).map((r) => r.text), ["Presets", "Newer Answer"]);
    await view.close();
});

test("presetChanged while an open request waits drops the request and shows the refreshed name", async () => {
    const view = await session.open({ presets: PRESETS, currentPreset: "Ambient Wash", natives: { getPresetList: { hold: true } } });
    const { page, host } = view;
    await host.release("getPresetList", PRESETS);

    await clickAndSettle(view, "#presetName");
    await setNativeState(page, { currentPreset: "Slapback" }); // a host restore
    await host.emit("presetChanged");
    assert.equal(await host.pending("getPresetList"), 2, "the event re-reads the list");

    await host.release("getPresetList", PRESETS);
    await host.release("getPresetList", PRESETS);
    assert.equal(await dropdownShown(page), false);
    assert.equal(await barName(page), "Slapback");
    await view.close();
});

test("click rules: a row loads and closes, a failed load keeps the list open, other clicks close or keep it", async () => {
    const view = await session.open({ presets: PRESETS, currentPreset: "Ambient Wash" });
    const { page, host } = view;
    const rowSelector = (name) => `.preset-dropdown-item:text-is("${name}")`;

    await clickAndSettle(view, "#presetName");
    await host.setNative("loadPreset", { result: false });
    await clickAndSettle(view, rowSelector("Slapback"));
    assert.ok(await dropdownShown(page), "a refused load leaves the list open");
    assert.equal(await barName(page), "Ambient Wash");

    await host.setNative("loadPreset", { result: true });
    await host.clearLog();
    await clickAndSettle(view, rowSelector("Slapback"));
    assert.deepEqual(await calls(host, "loadPreset"), [["Slapback"]]);
    assert.equal(await dropdownShown(page), false, "a successful load closes the list");
    assert.equal(await barName(page), "Slapback");

    await clickAndSettle(view, "#presetName");
    await clickAndSettle(view, ".preset-dropdown-header");
    assert.ok(await dropdownShown(page), "the header row keeps it open");
    await clickAndSettle(view, "#gear-btn");
    assert.ok(await dropdownShown(page), "the gear's click does not reach the document");
    await page.mouse.click(300, 150);
    await host.idle();
    assert.equal(await dropdownShown(page), false, "a click elsewhere closes it");

    await clickAndSettle(view, "#presetName");
    await host.clearLog();
    await page.click("#nextPreset");
    await host.idle();
    assert.equal(await dropdownShown(page), false, "next closes the list");
    assert.equal((await calls(host, "loadPreset")).length, 1, "and loads the preset reached");
    await view.close();
});

test("the header row rises above the controls while the list is open", async () => {
    const view = await session.open({ presets: PRESETS });
    const zIndex = () => view.page.evaluate(() => getComputedStyle(document.querySelector(".header")).zIndex);
    const closed = await zIndex();
    await clickAndSettle(view, "#presetName");
    assert.equal(await zIndex(), "9999");
    // The list covers the knob row: the topmost element under a row is the row.
    const onTop = await view.page.evaluate(() => {
        const row = document.querySelector(".preset-dropdown-item");
        const r = row.getBoundingClientRect();
        return document.elementFromPoint(r.left + 5, r.top + r.height / 2) === row;
    });
    assert.ok(onTop);
    await clickAndSettle(view, "#presetName");
    assert.equal(await zIndex(), closed);
    await view.close();
});

test("Save with the dialog sends the four texts of the language in force when it is clicked", async () => {
    const dialogTexts = {
        "en": ["Save Preset", "Enter a name for this preset:", "Save", "Cancel"],
        "fr": ["Enregistrer le préréglage", "Nom de ce préréglage :", "Enregistrer", "Annuler"],
        "zh-Hans": ["保存预设", "输入此预设的名称：", "保存", "取消"],
    };
    const view = await session.open({});
    const { page, host } = view;
    for (const [language, texts] of Object.entries(dialogTexts)) {
        await page.click("#gear-btn");
        await page.selectOption("#lang-select", language);
        await host.idle();
        await host.clearLog();
        await clickAndSettle(view, "#savePreset");
        assert.deepEqual(await calls(host, "savePresetWithDialog"), [texts], language);
    }
    await view.close();
});

test("a saved preset's name shows, then the native current name after the refresh", async () => {
    const view = await session.open({ presets: PRESETS, natives: { getCurrentPreset: { hold: true } } });
    const { page, host } = view;
    await host.release("getCurrentPreset", "Default");
    await host.setNative("savePresetWithDialog", { result: { success: true, name: "Night Drive" } });
    await clickAndSettle(view, "#savePreset");
    assert.equal(await barName(page), "Night Drive", "shown at once");
    await host.release("getCurrentPreset", "Night Drive_");
    assert.equal(await barName(page), "Night Drive_", "the refresh brings the native name");
    await view.close();
});

test("load from a file with an empty name shows Loaded Preset until the refresh answers", async () => {
    const view = await session.open({ presets: PRESETS, natives: { getCurrentPreset: { hold: true } } });
    const { page, host } = view;
    await host.release("getCurrentPreset", "Ambient Wash");
    await host.setNative("loadPresetFromFile", { result: { success: true, name: "" } });

    await clickAndSettle(view, "#loadPreset");
    assert.equal(await barName(page), "Loaded Preset");
    await host.release("getCurrentPreset", "From Disk");
    assert.equal(await barName(page), "From Disk");

    await host.setNative("loadPresetFromFile", { result: { success: false, name: "" } });
    await host.clearLog();
    await clickAndSettle(view, "#loadPreset");
    assert.equal(await barName(page), "From Disk", "a cancelled file dialog changes nothing");
    assert.deepEqual(await calls(host, "getCurrentPreset"), []);
    await view.close();
});

test("a second save while the dialog is open changes nothing, and the first still lands", async () => {
    const view = await session.open({ presets: PRESETS, currentPreset: "Slapback", natives: { savePresetWithDialog: { hold: true } } });
    const { page, host } = view;
    await clickAndSettle(view, "#savePreset");
    assert.equal(await host.pending("savePresetWithDialog"), 1);

    // The native side refuses a save while its dialog is open.
    await host.setNative("savePresetWithDialog", { result: { success: false, name: "" } });
    await host.clearLog();
    await clickAndSettle(view, "#savePreset");
    assert.equal(await barName(page), "Slapback");
    assert.deepEqual(await calls(host, "getCurrentPreset"), [], "no refresh after a refusal");

    await setNativeState(page, { currentPreset: "Keeper" });
    await host.release("savePresetWithDialog", { success: true, name: "Keeper" });
    assert.equal(await barName(page), "Keeper");
    await view.close();
});

test("a name with markup characters is shown as text, in the bar and in the list", async () => {
    const name = `<img src=x onerror="window.__injected=1"><b>Bold</b> & "Co"`;
    const view = await session.open({ presets: [name, "Plain"], currentPreset: name });
    const { page } = view;
    await clickAndSettle(view, "#presetName");
    const seen = await page.evaluate(() => {
        const display = document.getElementById("presetName");
        const rows = [...document.querySelectorAll(".preset-dropdown-item")];
        return {
            barText: display.textContent,
            barElements: display.children.length,
            rowText: rows[0].textContent,
            rowElements: rows.reduce((n, row) => n + row.children.length, 0),
            injected: window.__injected === 1,
            activeRow: rows[0].classList.contains("active"),
        };
    });
    assert.deepEqual(seen, { barText: name, barElements: 0, rowText: name, rowElements: 0, injected: false, activeRow: true });
    await view.close();
});

test("a long name is cut with an ellipsis inside the 120 px name display", async () => {
    const name = "An Extremely Long Preset Name That Cannot Fit";
    const view = await session.open({ presets: [name], currentPreset: name });
    const display = await view.page.evaluate(() => {
        const element = document.getElementById("presetName");
        const style = getComputedStyle(element);
        return {
            width: element.getBoundingClientRect().width,
            overflowing: element.scrollWidth > element.clientWidth,
            textOverflow: style.textOverflow,
            overflow: style.overflowX,
            wraps: style.whiteSpace !== "nowrap",
        };
    });
    assert.equal(display.width, 120);
    assert.deepEqual({ ...display, width: undefined }, { width: undefined, overflowing: true, textOverflow: "ellipsis", overflow: "hidden", wraps: false });
    assert.equal(await barName(view.page), name, "the text itself is whole");
    await view.close();
});

test("Load and Save keep their 74 px width in every language", async () => {
    const view = await session.open({});
    const widths = [];
    for (const language of ["en", "fr", "zh-Hans"]) {
        await setLanguage(view.page, language);
        widths.push(await view.page.evaluate(() => ["loadPreset", "savePreset"].map((id) => document.getElementById(id).getBoundingClientRect().width)));
    }
    assert.deepEqual(widths, [[74, 74], [74, 74], [74, 74]]);
    await view.close();
});
