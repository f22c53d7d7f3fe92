// Stand-in for the plug-in's native side of the editor page, injected before any page script runs.
//
// It sets up `window.__JUCE__` the way the plug-in's browser view does (a `postMessage` link and the
// `initialisationData` lists of relays and native functions) and then lets JUCE's own page library
// (js/juce/index.js) run unmodified on top of it. Behind the link it plays the editor: eight
// parameter relays bound to parameters by JUCE's web attachments, and the thirteen native functions.
//
// Configuration: `window.__standInConfig` (set by an earlier init script), all members optional:
//   params        { id: plain value }     starting values, e.g. { feedback: 52.5, sync: true, division: 3 }
//   answerRelays  boolean (true)           false: relays send nothing to the page, which keeps waiting
//                                          for its first values (the host still sees what the page sends)
//   natives       { name: answer spec }    overrides of the native functions' default answers
//   uiLanguage    "en" | "fr" | "zh-Hans"  the plug-in's display language
//   presets       [names]                  the preset list; factoryPresets [names]; currentPreset name
//   brokenLinkFor [names]                  calls of these native functions throw in the page's link
//
// Answer spec of a native function: { result, delayMs } answers `result` (after delayMs);
// { hold: true } keeps every call pending until `release(name, result)`; { never: true } never
// answers. A plain function (args) => result may be installed at run time with setNative.
//
// Page-side API, `window.__standIn`:
//   log                    what the host and the native side saw, in order: { kind, ... } with kind
//                          "value" (id, value: plain, normalised), "gestureBegin" / "gestureEnd" (id),
//                          "call" (name, args)
//   clearLog()
//   parameter(id)          { value: plain, normalised }
//   setParameter(id, plain) a change from the host (automation, preset load): reaches the page
//   emit(eventId, payload) an event from the native side, e.g. emit("presetChanged")
//   setNative(name, spec)  replace a native function's answer (spec object or function)
//   release(name, result)  answer the oldest held call of `name`; returns false when none waits
//   pending(name)          how many calls of `name` are held
//   whenIdle()             a promise that resolves once no message is under way either way
//   state                  { uiLanguage, presets, factoryPresets, currentPreset } as the functions see it
(function () {
    "use strict";

    const config = window.__standInConfig || {};
    const f32 = Math.fround;
    // Real timers: the native side never waits for the page's clock. A fake clock installed before
    // this script would stop every message and every idle wait along with the page's timers.
    if (!/\[native code\]/.test(Function.prototype.toString.call(window.setTimeout)))
        throw new Error("native side stand-in: setTimeout is already replaced by a fake clock");
    const schedule = window.setTimeout.bind(window);

    const DIVISIONS = ["1/4", "1/8", "1/16", "1/4D", "1/8D", "1/16D", "1/4T", "1/8T", "1/16T", "1/4(5)", "1/8(5)", "1/16(5)"];
    const NATIVE_FUNCTIONS = [
        "savePreset", "savePresetWithDialog", "loadPreset", "loadPresetFromFile", "getPresetList",
        "getCurrentPreset", "selectNextPreset", "selectPreviousPreset", "deletePreset", "isFactoryPreset",
        "getPluginVersion", "getUiLanguage", "setUiLanguage",
    ];

    // The parameters in the processor's order; the index is what the relays report.
    const floatRange = (start, end) => ({ start, end, interval: 0.1, skew: 1 });
    const parameters = {
        time: { index: 0, kind: "slider", name: "Time", label: "ms", range: floatRange(1, 2000), value: 500 },
        sync: { index: 1, kind: "toggle", name: "Sync", range: { start: 0, end: 1, interval: 1, skew: 1 }, value: 0 },
        division: { index: 2, kind: "comboBox", name: "Division", range: { start: 0, end: 11, interval: 1, skew: 1 }, value: 1 },
        feedback: { index: 3, kind: "slider", name: "Feedback", label: "%", range: floatRange(0, 100), value: 30 },
        spread: { index: 4, kind: "slider", name: "Spread", label: "%", range: floatRange(0, 100), value: 0 },
        mod: { index: 5, kind: "slider", name: "Mod", label: "%", range: floatRange(0, 100), value: 0 },
        wet: { index: 6, kind: "slider", name: "Wet", label: "%", range: floatRange(0, 100), value: 30 },
        dry: { index: 7, kind: "slider", name: "Dry", label: "%", range: floatRange(0, 100), value: 100 },
    };
    const SLIDERS = ["time", "feedback", "spread", "mod", "wet", "dry"];

    // NormalisableRange arithmetic in 32-bit floats, as the parameters do it.
    function snap(range, plain) {
        let v = f32(plain);
        if (range.interval > 0) v = f32(range.start + range.interval * Math.floor((v - range.start) / range.interval + 0.5));
        return f32(Math.min(range.end, Math.max(range.start, v)));
    }
    const toNormalised = (p, plain) => f32(Math.min(1, Math.max(0, (snap(p.range, plain) - p.range.start) / (p.range.end - p.range.start))));
    const fromNormalised = (p, norm) => snap(p.range, p.range.start + (p.range.end - p.range.start) * Math.min(1, Math.max(0, norm)));
    const approximatelyEqual = (a, b) => a === b || Math.abs(a - b) <= 1.1920929e-7 * Math.max(Math.abs(a), Math.abs(b));

    for (const [id, plain] of Object.entries(config.params || {}))
        if (parameters[id]) parameters[id].value = snap(parameters[id].range, typeof plain === "boolean" ? (plain ? 1 : 0) : plain);

    const log = [];
    let inFlight = 0; // messages scheduled in either direction and not yet handled

    function later(task, delayMs) {
        ++inFlight;
        schedule(() => {
            --inFlight;
            task();
        }, delayMs || 0);
    }

    // ---- delivery to the page: like evaluateJavascript, asynchronous and in order -------------
    function deliver(eventId, payload) {
        const text = JSON.stringify(payload === undefined ? null : payload);
        later(() => window.__JUCE__.backend.emitByBackend(eventId, text));
    }

    // ---- relays and attachments ----------------------------------------------------------------
    const relayEventId = (p, id) => "__juce__" + p.kind + id;
    const relayValues = {};

    function sendValueToPage(id) {
        if (config.answerRelays === false) return;
        const p = parameters[id];
        const norm = toNormalised(p, p.value);
        let value;
        if (p.kind === "slider") value = fromNormalised(p, norm);
        else if (p.kind === "toggle") value = norm >= 0.5;
        else value = norm;
        if (p.kind === "slider") relayValues[id] = value;
        deliver(relayEventId(p, id), { eventType: "valueChanged", value });
    }

    function sendProperties(id) {
        if (config.answerRelays === false) return;
        const p = parameters[id];
        const properties = { eventType: "propertiesChanged" };
        if (p.kind === "slider") {
            Object.assign(properties, {
                start: p.range.start, end: p.range.end, skew: p.range.skew, name: p.name, label: p.label,
                numSteps: Math.trunc((p.range.end - p.range.start) / p.range.interval) + 1,
                interval: f32(p.range.interval), parameterIndex: p.index,
            });
        } else {
            Object.assign(properties, { name: p.name, parameterIndex: p.index });
            if (p.kind === "comboBox") properties.choices = DIVISIONS.slice();
        }
        deliver(relayEventId(p, id), properties);
    }

    // A change that reaches the parameter: the host is told, and the attachment echoes the
    // parameter's snapped value back to the page.
    function setFromPage(id, normalised, asCompleteGesture) {
        const p = parameters[id];
        const target = fromNormalised(p, normalised);
        if (approximatelyEqual(toNormalised(p, p.value), toNormalised(p, target))) return;
        if (asCompleteGesture) log.push({ kind: "gestureBegin", id });
        p.value = target;
        log.push({ kind: "value", id, value: p.value, normalised: toNormalised(p, p.value) });
        if (asCompleteGesture) log.push({ kind: "gestureEnd", id });
        sendValueToPage(id);
    }

    function handleRelayEvent(id, event) {
        const p = parameters[id];
        if (event.eventType === "requestInitialUpdate") {
            sendProperties(id);
            sendValueToPage(id);
            return;
        }
        if (p.kind === "slider") {
            if (event.eventType === "sliderDragStarted") log.push({ kind: "gestureBegin", id });
            else if (event.eventType === "sliderDragEnded") log.push({ kind: "gestureEnd", id });
            else if (event.eventType === "valueChanged") {
                // The relay only passes on a value that differs from the last one it held.
                const previous = relayValues[id] ?? 0;
                relayValues[id] = event.value;
                if (!approximatelyEqual(previous, event.value))
                    setFromPage(id, toNormalised(p, event.value), false);
            }
            return;
        }
        if (event.eventType !== "valueChanged") return;
        if (p.kind === "toggle") setFromPage(id, event.value ? 1 : 0, true);
        else setFromPage(id, toNormalised(p, fromNormalised(p, event.value)), true);
    }

    // ---- native functions ----------------------------------------------------------------------
    const state = {
        uiLanguage: config.uiLanguage || "en",
        presets: (config.presets || ["Ambient Wash", "Dotted Eighth", "Slapback"]).slice(),
        factoryPresets: (config.factoryPresets || []).slice(),
        currentPreset: config.currentPreset || "Default",
    };
    const argText = (args) => (args[0] === null || args[0] === undefined ? "" : args[0] === true ? "1" : args[0] === false ? "0" : String(args[0]));
    const languageCode = (code) => (code === "fr" || code === "zh-Hans" ? code : "en");
    const stepFrom = (step) => {
        if (state.presets.length === 0) return "";
        const at = state.presets.indexOf(state.currentPreset);
        const from = at < 0 ? (step > 0 ? -1 : 0) : at;
        return state.presets[(from + step + state.presets.length) % state.presets.length];
    };

    const defaultNatives = {
        savePreset: (args) => {
            if (args.length === 0 || argText(args) === "" || state.factoryPresets.includes(argText(args))) return false;
            if (!state.presets.includes(argText(args))) state.presets.push(argText(args));
            state.currentPreset = argText(args);
            return true;
        },
        savePresetWithDialog: () => ({ success: false, name: "" }),
        loadPreset: (args) => {
            if (args.length === 0 || !state.presets.includes(argText(args))) return false;
            state.currentPreset = argText(args);
            return true;
        },
        loadPresetFromFile: () => ({ success: false, name: "" }),
        getPresetList: () => state.presets.slice(),
        getCurrentPreset: () => state.currentPreset,
        selectNextPreset: () => stepFrom(1),
        selectPreviousPreset: () => stepFrom(-1),
        deletePreset: (args) => {
            const name = argText(args);
            if (args.length === 0 || name === "" || state.factoryPresets.includes(name) || !state.presets.includes(name)) return false;
            state.presets.splice(state.presets.indexOf(name), 1);
            if (state.currentPreset === name) state.currentPreset = "Default";
            return true;
        },
        isFactoryPreset: (args) => args.length > 0 && state.factoryPresets.includes(argText(args)),
        getPluginVersion: () => "1.9.1",
        getUiLanguage: () => state.uiLanguage,
        setUiLanguage: (args) => {
            if (args.length > 0) state.uiLanguage = languageCode(argText(args));
            return state.uiLanguage;
        },
    };
    const natives = Object.assign({}, defaultNatives, config.natives || {});
    const held = {};

    function complete(resultId, result) {
        deliver("__juce__complete", { promiseId: resultId, result: result === undefined ? null : result });
    }

    function invoke({ name, params, resultId }) {
        const args = Array.isArray(params) ? params : [];
        log.push({ kind: "call", name, args });
        const spec = natives[name];
        if (spec === undefined) return; // unknown to the editor: never answered
        if (typeof spec === "function") {
            complete(resultId, spec(args));
            return;
        }
        if (spec.never) return;
        if (spec.hold) {
            (held[name] = held[name] || []).push(resultId);
            return;
        }
        const result = "result" in spec ? spec.result : defaultNatives[name](args);
        later(() => complete(resultId, result), spec.delayMs);
    }

    // ---- the link the page library talks through ------------------------------------------------
    const relayIds = {};
    for (const [id, p] of Object.entries(parameters)) relayIds[relayEventId(p, id)] = id;

    function receive(message) {
        const { eventId, payload } = JSON.parse(message);
        if (eventId === "__juce__invoke") invoke(payload);
        else if (relayIds[eventId] !== undefined) handleRelayEvent(relayIds[eventId], payload);
    }

    window.__JUCE__ = {
        postMessage: (message) => {
            const { eventId, payload } = JSON.parse(message);
            if (eventId === "__juce__invoke" && (config.brokenLinkFor || []).includes(payload.name))
                throw new Error("native link broken for " + payload.name);
            later(() => receive(message));
        },
        initialisationData: {
            __juce__comboBoxes: ["division"],
            __juce__functions: NATIVE_FUNCTIONS.slice(),
            __juce__platform: ["linux"],
            __juce__sliders: SLIDERS.slice(),
            __juce__toggles: ["sync"],
        },
    };

    window.__standIn = {
        log,
        state,
        clearLog: () => { log.length = 0; },
        parameter: (id) => ({ value: parameters[id].value, normalised: toNormalised(parameters[id], parameters[id].value) }),
        setParameter: (id, plain) => {
            const p = parameters[id];
            p.value = snap(p.range, typeof plain === "boolean" ? (plain ? 1 : 0) : plain);
            sendValueToPage(id);
        },
        emit: (eventId, payload) => deliver(eventId, payload),
        setNative: (name, spec) => { natives[name] = spec; },
        release: (name, result) => {
            const queue = held[name] || [];
            if (queue.length === 0) return false;
            complete(queue.shift(), result);
            return true;
        },
        pending: (name) => (held[name] || []).length,
        // Resolves once no message is under way in either direction (held calls aside).
        whenIdle: () => new Promise((resolve) => {
            const check = () => (inFlight === 0 ? resolve() : schedule(check, 0));
            schedule(check, 0);
        }),
    };
})();
