// The preset bar's controller. All preset work happens on the native side:
// this class asks through native functions, waits for the answers and shows
// the result. It reports problems only in the browser console.

const LOG_PREFIX = "[PresetManager] ";

// Fetched in this order by initialize().
const NATIVE_FUNCTION_NAMES = Object.freeze([
  "savePreset",
  "savePresetWithDialog",
  "loadPreset",
  "loadPresetFromFile",
  "getPresetList",
  "getCurrentPreset",
  "selectNextPreset",
  "selectPreviousPreset",
  "deletePreset",
  "isFactoryPreset",
]);

const DEFAULT_PRESET_NAME = "Default";
const UNNAMED_FILE_PRESET = "Loaded Preset";
const NATIVE_POLL_MS = 50;

const failedDialogResult = () => ({ success: false, name: "" });

export class PresetManager {
  constructor(options = {}) {
    this.options = options;
    this.currentPreset = DEFAULT_PRESET_NAME;
    this.presetList = [];
    this.isInitialized = false;
    // One callable per native function name; empty until initialize() fetches them,
    // so an early call fails inside _safeCall instead of reaching the native side.
    this.native = {};
  }

  async initialize() {
    if (this.isInitialized) return;

    await this._waitForNative();

    const { getNativeFunction } = this.options;
    if (typeof getNativeFunction !== "function") {
      console.error(LOG_PREFIX + "getNativeFunction not provided - native functions unavailable");
      return;
    }

    for (const name of NATIVE_FUNCTION_NAMES) {
      this.native[name] = getNativeFunction(name);
    }

    this._bindClick(this.options.prevButton, () => this.selectPrevious());
    this._bindClick(this.options.nextButton, () => this.selectNext());
    this._bindClick(this.options.saveButton, () => this.saveWithDialog());
    this._bindClick(this.options.loadButton, () => this.loadFromFile());
    this._bindClick(this.options.deleteButton, () => this.promptDelete());

    await this.refresh();
    this.isInitialized = true;
  }

  async refresh() {
    try {
      const current = await this.native.getCurrentPreset();
      this.currentPreset = current ? current : DEFAULT_PRESET_NAME;

      const list = await this.native.getPresetList();
      this.presetList = Array.isArray(list) ? list : [];

      this._updateDisplay();
      this.options.onPresetListUpdated?.(this.presetList);
    } catch (error) {
      console.error(LOG_PREFIX + "Refresh failed:", error);
    }
  }

  loadPreset(name) {
    return this._safeCall(async () => {
      const loaded = await this.native.loadPreset(name);
      if (loaded === true) {
        this.currentPreset = name;
        this._updateDisplay();
        this.options.onPresetChanged?.(name);
      }
      return loaded;
    }, "Load failed");
  }

  selectNext() {
    return this._safeCall(() => this._loadReached(this.native.selectNextPreset), "selectNext failed");
  }

  selectPrevious() {
    return this._safeCall(() => this._loadReached(this.native.selectPreviousPreset), "selectPrevious failed");
  }

  savePreset(name) {
    return this._safeCall(async () => {
      if (name == null || String(name).trim() === "") {
        console.warn(LOG_PREFIX + "Empty preset name");
        return false;
      }
      const trimmed = String(name).trim();
      const saved = await this.native.savePreset(trimmed);
      if (saved === true) {
        this.currentPreset = trimmed;
        await this.refresh();
        this.options.onPresetChanged?.(this.currentPreset);
      }
      return saved;
    }, "Save failed");
  }

  saveWithDialog() {
    return this._safeCall(async () => {
      const result = await this.native.savePresetWithDialog();
      if (result?.success !== true) return failedDialogResult();

      this.currentPreset = result.name;
      this._updateDisplay();
      await this.refresh();
      this.options.onPresetChanged?.(this.currentPreset);
      return result;
    }, "saveWithDialog failed", failedDialogResult());
  }

  loadFromFile() {
    return this._safeCall(async () => {
      const result = await this.native.loadPresetFromFile();
      if (result?.success !== true) return failedDialogResult();

      // The chosen file's name is the best guess until the refresh brings the native one.
      this.currentPreset = result.name ? result.name : UNNAMED_FILE_PRESET;
      this._updateDisplay();
      await this.refresh();
      this.options.onPresetChanged?.(this.currentPreset);
      return result;
    }, "loadFromFile failed", failedDialogResult());
  }

  deletePreset(name) {
    return this._safeCall(async () => {
      // Asked directly rather than through isFactoryPreset(), so that a failed check
      // stops the deletion instead of reading as "not a factory preset".
      const isFactory = await this.native.isFactoryPreset(name);
      if (isFactory === true) {
        console.warn(LOG_PREFIX + "Cannot delete factory presets");
        return false;
      }
      const deleted = await this.native.deletePreset(name);
      if (deleted === true) await this.refresh();
      return deleted;
    }, "Delete failed");
  }

  isFactoryPreset(name) {
    return this._safeCall(() => this.native.isFactoryPreset(name), "isFactoryPreset failed");
  }

  promptDelete() {
    const name = this.currentPreset;
    if (window.confirm(`Delete preset "${name}"?`)) {
      this.deletePreset(name);
    }
  }

  getCurrentPreset() {
    return this.currentPreset;
  }

  getPresetList() {
    return [...this.presetList];
  }

  // No time-out: the page cannot do anything useful before the native side is there.
  _waitForNative() {
    return new Promise((resolve) => {
      const look = () => {
        if (window.__JUCE__ && window.__JUCE__.backend) resolve();
        else setTimeout(look, NATIVE_POLL_MS);
      };
      look();
    });
  }

  async _safeCall(operation, text, fallback = false) {
    try {
      return await operation();
    } catch (error) {
      console.error(LOG_PREFIX + text + ":", error);
      return fallback;
    }
  }

  _updateDisplay() {
    if (this.options.displayElement) {
      this.options.displayElement.textContent = this.currentPreset;
    }
  }

  // The native stepping functions only name the preset reached; loading it is ours.
  async _loadReached(stepNative) {
    const reached = await stepNative();
    if (typeof reached === "string" && reached !== "") return this.loadPreset(reached);
    return false;
  }

  _bindClick(element, action) {
    if (element) element.addEventListener("click", () => action());
  }
}

function makeElement(tag, className, text, ariaLabel) {
  const element = document.createElement(tag);
  element.className = className;
  element.textContent = text;
  if (ariaLabel) element.setAttribute("aria-label", ariaLabel);
  return element;
}

// Builds a self-contained bar into the element with the given id and starts it.
export function createPresetBar(containerId, options = {}) {
  const container = document.getElementById(containerId);
  if (!container) {
    console.error(LOG_PREFIX + "Container not found: " + containerId);
    return null;
  }

  const row = makeElement("div", "preset-bar", "");
  row.style.cssText = "display: flex; align-items: center; gap: 8px;";
  const prevButton = makeElement("button", "preset-prev", "<", "Previous preset");
  const displayElement = makeElement("span", "preset-name", DEFAULT_PRESET_NAME);
  displayElement.style.cssText = "min-width: 120px; text-align: center;";
  const nextButton = makeElement("button", "preset-next", ">", "Next preset");
  const loadButton = makeElement("button", "preset-load", "Load", "Load preset from file");
  const saveButton = makeElement("button", "preset-save", "Save", "Save preset");
  row.append(prevButton, displayElement, nextButton, loadButton, saveButton);
  container.replaceChildren(row);

  const manager = new PresetManager({
    displayElement,
    prevButton,
    nextButton,
    loadButton,
    saveButton,
    ...options,
  });
  manager.initialize();
  return manager;
}

if (typeof window !== "undefined") {
  window.HalvernPresetManager = PresetManager;
  window.createPresetBar = createPresetBar;
}
