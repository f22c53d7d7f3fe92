// The preset bar's controller module on its own, inside the page: its guards and console texts,
// the waiting for the native side, saving and deleting by name, and the self-contained bar.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startSession } from "./support/harness.mjs";

let session;
before(async () => { session = await startSession(); });
after(async () => { await session?.close(); });

const calls = async (host, name) => (await host.log()).filter((e) => e.kind === "call" && e.name === name).map((e) => e.args);

// Runs `body` in the page with the module, JUCE's page library and a console recorder.
function inPage(page, body, arg) {
    return page.evaluate(async ([source, argument]) => {
        const module = await import("/modules/preset-manager.js");
        const juce = await import("/js/juce/index.js");
        const logged = [];
        const original = { error: console.error, warn: console.warn };
        console.error = (...args) => logged.push({ kind: "error", text: args[0], withError: args[1] instanceof Error });
        console.warn = (...args) => logged.push({ kind: "warn", text: args[0], withError: args[1] instanceof Error });
        try {
            const fn = new Function("module", "juce", "argument", "logged", `return (async () => { ${source} })();`);
            const result = await fn(module, juce, argument, logged);
            return { result, logged };
        } finally {
            Object.assign(console, original);
        }
    }, [body, arg]);
}

test("the module publishes its class and bar builder on the window", async () => {
    const view = await session.open({});
    const { result } = await inPage(view.page, `
        return [window.HalvernPresetManager === module.PresetManager, window.createPresetBar === module.createPresetBar];`);
    assert.deepEqual(result, [true, true]);
    await view.close();
});

test("every operation answers its default and logs its text when its native call fails", async () => {
    const view = await session.open({});
    // Never initialised: no native reference was fetched, so every call throws inside the guard.
    const { result, logged } = await inPage(view.page, `
        const manager = new module.PresetManager({});
        const results = [];
        results.push(await manager.loadPreset("Slapback"));
        results.push(await manager.selectNext());
        results.push(await manager.selectPrevious());
        results.push(await manager.savePreset("Mine"));
        results.push(await manager.saveWithDialog());
        results.push(await manager.loadFromFile());
        results.push(await manager.deletePreset("Slapback"));
        results.push(await manager.isFactoryPreset("Slapback"));
        await manager.refresh();
        return { results, current: manager.getCurrentPreset(), list: manager.getPresetList() };`);
    const failed = { success: false, name: "" };
    assert.deepEqual(result.results, [false, false, false, false, failed, failed, false, false]);
    assert.deepEqual(logged, [
        "Load failed", "selectNext failed", "selectPrevious failed", "Save failed", "saveWithDialog failed",
        "loadFromFile failed", "Delete failed", "isFactoryPreset failed",
    ].map((text) => ({ kind: "error", text: `[PresetManager] ${text}:`, withError: true })).concat(
        [{ kind: "error", text: "[PresetManager] Refresh failed:", withError: true }]));
    assert.deepEqual([result.current, result.list], ["Default", []]);
    await view.close();
});

test("refresh keeps what it read before a failure and goes on", async () => {
    const view = await session.open({});
    const { result, logged } = await inPage(view.page, `
        const answers = { getCurrentPreset: async () => "Tape Echo", getPresetList: async () => { throw new Error("lost"); } };
        const display = document.createElement("span");
        const manager = new module.PresetManager({ displayElement: display, getNativeFunction: (name) => answers[name] || (async () => null) });
        await manager.initialize();
        return { current: manager.getCurrentPreset(), list: manager.getPresetList(), initialized: manager.isInitialized, shown: display.textContent };`);
    assert.deepEqual(result, { current: "Tape Echo", list: [], initialized: true, shown: "" });
    assert.deepEqual(logged, [{ kind: "error", text: "[PresetManager] Refresh failed:", withError: true }]);
    await view.close();
});

test("initialize: waits for the native integration, fetches the ten functions in order, runs once", async () => {
    const view = await session.open({});
    const { result } = await inPage(view.page, `
        const fetched = [];
        const listed = [];
        const manager = new module.PresetManager({
            getNativeFunction: (name) => { fetched.push(name); return async () => (name === "getPresetList" ? ["A"] : ""); },
            onPresetListUpdated: (list) => listed.push(list),
        });
        const backend = window.__JUCE__.backend;
        delete window.__JUCE__.backend;
        const started = manager.initialize();
        await new Promise((resolve) => setTimeout(resolve, 160));
        const fetchedWhileWaiting = fetched.length;
        window.__JUCE__.backend = backend;
        await started;
        await manager.initialize();
        return { fetchedWhileWaiting, fetched, listed, current: manager.getCurrentPreset(), initialized: manager.isInitialized };`);
    assert.equal(result.fetchedWhileWaiting, 0);
    assert.deepEqual(result.fetched, [
        "savePreset", "savePresetWithDialog", "loadPreset", "loadPresetFromFile", "getPresetList",
        "getCurrentPreset", "selectNextPreset", "selectPreviousPreset", "deletePreset", "isFactoryPreset",
    ], "fetched once, in order");
    assert.deepEqual(result.listed, [["A"]]);
    assert.equal(result.current, "Default", "an empty current name reads as Default");
    assert.equal(result.initialized, true);
    await view.close();
});

test("initialize without getNativeFunction logs it, binds no button and stays uninitialised", async () => {
    const view = await session.open({});
    const { result, logged } = await inPage(view.page, `
        const button = document.createElement("button");
        let clicked = false;
        const manager = new module.PresetManager({ nextButton: button });
        manager.selectNext = () => { clicked = true; };
        await manager.initialize();
        button.click();
        return { initialized: manager.isInitialized, clicked };`);
    assert.deepEqual(result, { initialized: false, clicked: false });
    assert.deepEqual(logged, [{ kind: "error", text: "[PresetManager] getNativeFunction not provided - native functions unavailable", withError: false }]);
    await view.close();
});

test("save by name trims the name, refuses an empty one, and follows the native current name", async () => {
    const view = await session.open({ presets: ["Slapback"], factoryPresets: ["Slapback"] });
    const { page, host } = view;
    await host.clearLog();
    const { result, logged } = await inPage(page, `
        const changed = [];
        const manager = new module.PresetManager({ getNativeFunction: juce.getNativeFunction, onPresetChanged: (name) => changed.push(name) });
        await manager.initialize();
        window.__standIn.setNative("getCurrentPreset", { result: "Night Drive (native)" });
        const results = [];
        for (const name of [undefined, "", "  \\t ", "  Night Drive  ", "Slapback"]) results.push(await manager.savePreset(name));
        return { results, changed, current: manager.getCurrentPreset() };`);
    assert.deepEqual(result.results, [false, false, false, true, false]);
    assert.deepEqual(await calls(host, "savePreset"), [["Night Drive"], ["Slapback"]], "trimmed; nothing sent for empty names");
    assert.deepEqual(result.changed, ["Night Drive (native)"], "told once, with the name the refresh read");
    assert.equal(result.current, "Night Drive (native)");
    assert.deepEqual(logged.filter((m) => m.text === "[PresetManager] Empty preset name").length, 3);
    await view.close();
});

test("delete: a factory preset is refused on the page, a user preset is deleted and the list re-read", async () => {
    const view = await session.open({ presets: ["Slapback", "Mine", "Other"], factoryPresets: ["Slapback"], currentPreset: "Mine" });
    const { page, host } = view;
    await host.clearLog();
    const { result, logged } = await inPage(page, `
        const changed = [];
        const manager = new module.PresetManager({ getNativeFunction: juce.getNativeFunction, onPresetChanged: (n) => changed.push(n) });
        await manager.initialize();
        const refused = await manager.deletePreset("Slapback");
        const deleted = await manager.deletePreset("Mine");
        return { refused, deleted, current: manager.getCurrentPreset(), list: manager.getPresetList(), changed };`);
    assert.deepEqual(result, { refused: false, deleted: true, current: "Default", list: ["Slapback", "Other"], changed: [] });
    assert.deepEqual(await calls(host, "deletePreset"), [["Mine"]], "the factory preset never reaches deletePreset");
    assert.deepEqual(logged, [{ kind: "warn", text: "[PresetManager] Cannot delete factory presets", withError: false }]);
    await view.close();
});

test("promptDelete asks with the current name and deletes only on confirmation", async () => {
    const view = await session.open({ presets: ["Mine"], currentPreset: "Mine" });
    const { page, host } = view;
    await host.clearLog();
    const { result } = await inPage(page, `
        const asked = [];
        const answers = [false, true];
        window.confirm = (text) => { asked.push(text); return answers.shift(); };
        const button = document.createElement("button");
        const manager = new module.PresetManager({ getNativeFunction: juce.getNativeFunction, deleteButton: button });
        await manager.initialize();
        button.click();
        button.click();
        return asked;`);
    await host.idle();
    assert.deepEqual(result, ['Delete preset "Mine"?', 'Delete preset "Mine"?']);
    assert.deepEqual(await calls(host, "deletePreset"), [["Mine"]]);
    await view.close();
});

test("createPresetBar builds a working bar into its container, or reports a missing one", async () => {
    const view = await session.open({ presets: ["Ambient Wash", "Slapback"], currentPreset: "Ambient Wash" });
    const { page, host } = view;
    const { result, logged } = await inPage(page, `
        const missing = module.createPresetBar("nowhere", {});
        const container = document.createElement("div");
        container.id = "second-bar";
        container.textContent = "old content";
        document.body.append(container);
        const changed = [];
        const manager = module.createPresetBar("second-bar", { getNativeFunction: juce.getNativeFunction, onPresetChanged: (n) => changed.push(n) });
        window.__secondBar = { manager, changed };
        const row = container.firstElementChild;
        return {
            missing,
            isManager: manager instanceof module.PresetManager,
            children: container.children.length,
            rowClass: row.className,
            rowStyle: row.getAttribute("style"),
            parts: [...row.children].map((e) => [e.tagName, e.className, e.textContent, e.getAttribute("aria-label")]),
            nameStyle: row.children[1].getAttribute("style"),
        };`);
    assert.equal(result.missing, null);
    assert.deepEqual(logged, [{ kind: "error", text: "[PresetManager] Container not found: nowhere", withError: false }]);
    assert.equal(result.isManager, true);
    assert.equal(result.children, 1);
    assert.equal(result.rowClass, "preset-bar");
    assert.equal(result.rowStyle, "display: flex; align-items: center; gap: 8px;");
    assert.equal(result.nameStyle, "min-width: 120px; text-align: center;");
    assert.deepEqual(result.parts, [
        ["BUTTON", "preset-prev", "<", "Previous preset"],
        ["SPAN", "preset-name", "Default", null],
        ["BUTTON", "preset-next", ">", "Next preset"],
        ["BUTTON", "preset-load", "Load", "Load preset from file"],
        ["BUTTON", "preset-save", "Save", "Save preset"],
    ]);

    await host.idle();
    assert.equal(await page.textContent("#second-bar .preset-name"), "Ambient Wash", "started without being awaited");
    await page.click("#second-bar .preset-next");
    await host.idle();
    assert.equal(await page.textContent("#second-bar .preset-name"), "Slapback");
    assert.deepEqual(await page.evaluate(() => window.__secondBar.changed), ["Slapback"], "the caller's options are laid over");
    await view.close();
});
