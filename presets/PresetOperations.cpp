/*
 * Lists, loads, saves and deletes presets kept as JSON files in a factory folder and a user
 * folder, each file addressed by a name's file-name form. Save, load and delete turn a name away
 * when its file-name form holds a refused character, and save and delete also turn away a name
 * isFactoryPreset finds. Loading reads the file, parses it with parsePresetFileText and hands the
 * result to applyPresetState; only on success does the current preset name change. getPresetList
 * merges both folders' names, and stepFromCurrentPreset cycles through that list, keeping its
 * place in currentPresetIndex.
 */
#include "HalvernPresetManager.h"
#include "BoundedFileRead.h"
#include "CheckedFileReplace.h"
#include "PresetJson.h"

namespace
{
constexpr const char* logPrefix = "[PresetManager] ";

void log (const juce::String& message)
{
    juce::Logger::writeToLog (logPrefix + message);
}

// Preset folders behave as they do on Windows on every platform: a file name
// Windows refuses (control characters and * ? " < > |) names no preset.
bool isRefusedFileName (const juce::String& fileName)
{
    for (auto p = fileName.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        // Codes 0 to 31 count as control characters, so a name holding a tab (9) or a newline (10)
        // is refused.
        if (c < 32 || juce::String ("*?\"<>|").containsChar (c))
            return true;
    }
    return false;
}

juce::Array<juce::File> presetFilesIn (const juce::File& folder)
{
    if (! folder.isDirectory())
        return {};

    return folder.findChildFiles (juce::File::findFiles, false, "*.json");
}

// The names whose preset files load, delete and save address in the folder:
// each a regular file of readable size named exactly by the name's file-name
// form and ".json" (the framework's wildcard ignores letter case, and Linux
// allows names that such a name never becomes).
juce::StringArray presetNamesIn (const juce::File& folder)
{
    static const juce::String extension = ".json";
    juce::StringArray names;

    for (const auto& file : presetFilesIn (folder))
    {
        const auto fileName = file.getFileName();
        // The extension is cut before it is checked, because the wildcard also matches "Pad.JSON",
        // which endsWith (".json") then rejects.
        const auto name = fileName.dropLastCharacters (extension.length());

        // A name that toFileNameForm would change is skipped, since load, save and delete would
        // address a different file than the one listed.
        if (fileName.endsWith (extension) && name.isNotEmpty() && ! isRefusedFileName (name)
            && HalvernPresetManager::toFileNameForm (name) == name && isReadableRegularFile (file))
            names.add (name);
    }

    return names;
}
} // namespace

bool HalvernPresetManager::isFactoryPreset (const juce::String& name) const
{
    const auto fileName = toFileNameForm (name);

    // A refused file name never counts as a factory preset, so callers reach their own refusal
    // instead.
    if (isRefusedFileName (fileName))
        return false;

    const auto folder = getFactoryPresetsDirectory();

    // An exact match is tried first; the scan below then finds "warm pad.json" for the name "Warm
    // Pad" on a case-sensitive file system.
    if (presetFileIn (folder, name).existsAsFile())
        return true;

    // Windows compares file names without regard to letter case.
    for (const auto& file : presetFilesIn (folder))
        if (file.getFileName().equalsIgnoreCase (fileName + ".json"))
            return true;

    return false;
}

bool HalvernPresetManager::savePreset (const juce::String& name)
{
    if (name.isEmpty())
        return false;

    // This is checked before the user folder is touched, so a user preset can never shadow a
    // factory one, even in a different letter case.
    if (isFactoryPreset (name))
    {
        log ("Cannot overwrite factory preset: " + name);
        return false;
    }

    const auto fileName = toFileNameForm (name);

    if (isRefusedFileName (fileName))
        return false;

    const auto file = presetFileIn (getUserPresetsDirectory(), name);

    // Only a folder held by another process is logged; any other outcome that is not done fails
    // without a message.
    if (const auto written = replaceFileWithText (file, toPresetFileText (createPresetState())); written != FileReplace::done)
    {
        if (written == FileReplace::folderHeldElsewhere)
            log ("Preset folder held by another process, not saved: " + fileName);

        return false;
    }

    // The file-name form is stored, not the raw name, so it matches the entries getPresetList
    // returns when stepping.
    setCurrentPresetName (fileName);
    log ("Preset saved: " + fileName);
    return true;
}

bool HalvernPresetManager::loadAndApply (const juce::File& file)
{
    return applyPresetState (parsePresetFileText (readRegularFileText (file)));
}

bool HalvernPresetManager::loadPreset (const juce::String& name)
{
    if (name.isEmpty())
        return false;

    const auto fileName = toFileNameForm (name);
    // The factory folder is searched first, so a factory preset wins over a user preset with the
    // same name.
    auto file = presetFileIn (getFactoryPresetsDirectory(), name);

    if (! file.existsAsFile())
        file = presetFileIn (getUserPresetsDirectory(), name);

    if (isRefusedFileName (fileName) || ! file.existsAsFile())
    {
        log ("Preset not found: " + fileName);
        return false;
    }

    // A state that is not an object fails here and leaves the current name unchanged; an object
    // without a "parameters" object still counts as loaded.
    if (! loadAndApply (file))
        return false;

    setCurrentPresetName (fileName);
    log ("Preset loaded: " + fileName);
    return true;
}

bool HalvernPresetManager::loadPresetFromFile (const juce::File& file)
{
    if (! file.existsAsFile())
    {
        log ("File not found: " + file.getFullPathName());
        return false;
    }

    if (! loadAndApply (file))
    {
        log ("Failed to parse preset file: " + file.getFullPathName());
        return false;
    }

    // The name is taken from the file itself and may be one that getPresetList never lists.
    setCurrentPresetName (file.getFileNameWithoutExtension());
    log ("Preset loaded from file: " + file.getFullPathName());
    return true;
}

juce::StringArray HalvernPresetManager::getPresetList() const
{
    juce::StringArray names;

    names.addArray (presetNamesIn (getFactoryPresetsDirectory()));

    // Factory names come first; a user name already present in exactly that case is not added
    // twice.
    for (const auto& name : presetNamesIn (getUserPresetsDirectory()))
        names.addIfNotAlreadyThere (name);

    names.sort (true);
    return names;
}

juce::String HalvernPresetManager::stepFromCurrentPreset (int step)
{
    const auto names = getPresetList();
    const auto count = names.size();
    const auto current = getCurrentPresetName();

    if (count == 0)
        return current;

    // With names {A, B, C} and current "B", step 1 gives (1 + 1 + 3) % 3 = 2, "C"; step -1 from
    // "A" gives (0 - 1 + 3) % 3 = 2, "C". A current name missing from the list falls back to the
    // remembered index, clamped, so index 5 with three names becomes 2.
    auto position = names.indexOf (current);

    if (position >= 0)
        currentPresetIndex = position;
    else if (currentPresetIndex < 0)
        return names[0];
    else
        position = juce::jmin (currentPresetIndex, count - 1);

    return names[(position + step + count) % count];
}

juce::String HalvernPresetManager::selectNextPreset()     { return stepFromCurrentPreset (1); }
juce::String HalvernPresetManager::selectPreviousPreset() { return stepFromCurrentPreset (-1); }

bool HalvernPresetManager::deletePreset (const juce::String& name)
{
    if (name.isEmpty())
        return false;

    if (isFactoryPreset (name))
    {
        log ("Cannot delete factory preset: " + name);
        return false;
    }

    const auto fileName = toFileNameForm (name);
    const auto file = presetFileIn (getUserPresetsDirectory(), name);

    // The file is deleted only when it exists and its name is allowed.
    if (isRefusedFileName (fileName) || ! file.existsAsFile() || ! file.deleteFile())
        return false;

    // Compare and reset as one step: a state restore may replace the name meanwhile.
    {
        const std::lock_guard<std::mutex> lock (currentPresetNameLock);

        if (currentPresetName == fileName)
            currentPresetName = defaultPresetName;
    }
    return true;
}
