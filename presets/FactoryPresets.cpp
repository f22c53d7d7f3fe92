/*
 * Turns the constant table of factory presets into normalised parameter values and writes each
 * preset as a file in the Factory folder, guarded by a version marker. buildFactoryPresets maps
 * each row's plain values through the processor's parameters, then hands the set to
 * initializeFactoryPresets. That skips all writing when the marker's trimmed text already equals
 * presetFileVersion. Otherwise it writes every preset file and the marker last, so the marker goes
 * down only after a pass that a held folder did not stop.
 */
#include "BoundedFileRead.h"
#include "CheckedFileReplace.h"
#include "FactoryPresets.h"
#include "PresetJson.h"

#include "../plugin/PluginProcessor.h"

// Columns follow FactoryPresetRow: name, time in milliseconds, division text or nullptr, then
// feedback, spread, mod, wet and dry as plain values; a row with a division is written with sync
// on.
const std::array<FactoryPresetRow, 24> factoryPresetTable { {
    { "Clean Repeat",           500.0f,  nullptr,  55.0f,   0.0f,  0.0f, 30.0f, 100.0f },
    { "Dotted Eighth",          500.0f,  "1/8D",   35.0f,  30.0f,  0.0f, 40.0f, 100.0f },
    { "Eighth Note Sync",       500.0f,  "1/8",    40.0f,  15.0f,  0.0f, 35.0f, 100.0f },
    { "Lo-Fi Drift",            600.0f,  nullptr,  50.0f,  35.0f, 70.0f, 40.0f,  85.0f },
    { "Long Ambient",           800.0f,  nullptr,  65.0f,  40.0f, 35.0f, 45.0f,  80.0f },
    { "Ping Pong Style",        350.0f,  nullptr,  50.0f, 100.0f,  5.0f, 45.0f,  90.0f },
    { "Short Slap",              75.0f,  nullptr,  15.0f,  20.0f,  0.0f, 35.0f, 100.0f },
    { "Stereo Wide",            400.0f,  nullptr,  35.0f, 100.0f, 10.0f, 40.0f, 100.0f },
    { "Subtle Doubler",          31.0f,  nullptr,   0.0f,  50.0f, 15.0f, 25.0f, 100.0f },
    { "Swell Pad",             1200.0f,  nullptr,  75.0f,  60.0f, 25.0f, 60.0f,  50.0f },
    { "Tape Echo",              400.0f,  nullptr,  45.0f,  25.0f, 40.0f, 35.0f, 100.0f },
    { "Triplet Feel",           500.0f,  "1/8T",   40.0f,  20.0f,  0.0f, 35.0f, 100.0f },
    { "Quarter Note Echo",      500.0f,  "1/4",    35.0f,  10.0f,  0.0f, 30.0f, 100.0f },
    { "Sixteenth Stutter",      500.0f,  "1/16",   55.0f,   0.0f,  0.0f, 35.0f, 100.0f },
    { "Dotted Quarter Space",   500.0f,  "1/4D",   45.0f,  25.0f,  5.0f, 30.0f, 100.0f },
    { "Sixteenth Triplet Roll", 500.0f,  "1/16T",  50.0f,  10.0f,  0.0f, 30.0f, 100.0f },
    { "Quintuplet Scatter",     500.0f,  "1/8(5)", 45.0f,  35.0f,  0.0f, 35.0f, 100.0f },
    { "Dub Throw",              500.0f,  "1/4D",   82.0f,  20.0f, 10.0f, 45.0f, 100.0f },
    { "Runaway",                375.0f,  nullptr,  92.0f,  30.0f, 15.0f, 50.0f,  90.0f },
    { "Endless Repeats",        500.0f,  "1/4",    95.0f,  40.0f,  5.0f, 50.0f, 100.0f },
    { "Haas Widener",             8.0f,  nullptr,   0.0f,  80.0f,  0.0f, 35.0f, 100.0f },
    { "Slow Chorus",             18.0f,  nullptr,  20.0f,  40.0f, 60.0f, 45.0f, 100.0f },
    { "Resonant Comb",           12.0f,  nullptr,  80.0f,   0.0f,  3.0f, 20.0f, 100.0f },
    { "Cathedral Wash",        1900.0f,  nullptr,  85.0f, 100.0f, 50.0f, 50.0f,  80.0f },
} };

namespace
{
// Snaps a plain value to its parameter's grid and maps it to 0..1.
float toNormalisedPresetValue (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float plainValue)
{
    // Each id must name a parameter in the tree, since the result of getParameter is used
    // unchecked.
    return tree.getParameter (id)->convertTo0to1 (plainValue);
}

// Without a division a preset keeps the parameter's default, "1/8".
constexpr int defaultDivisionIndex = 1;
} // namespace

void HalvernSkarvelAudioProcessor::buildFactoryPresets()
{
    // The division parameter must be an AudioParameterChoice, because its choice texts give each
    // row's division its index.
    auto* division = dynamic_cast<juce::AudioParameterChoice*> (apvts.getParameter (ParameterIds::division));
    const auto choices = division->choices;

    std::vector<FactoryPreset> presets;
    presets.reserve (factoryPresetTable.size());

    for (const auto& row : factoryPresetTable)
    {
        const auto isSynced = row.division != nullptr;
        // Example: a row with "1/8" and a free-running row both store index 1, the default, and
        // are told apart only by the sync value.
        const auto divisionIndex = isSynced ? choices.indexOf (row.division) : defaultDivisionIndex;

        FactoryPreset preset;
        preset.name = row.name;
        // The map stores these in ascending id order, whatever order they are listed in here; sync
        // is stored as 0 or 1 directly, without going through its parameter.
        preset.parameters = {
            { ParameterIds::time,     toNormalisedPresetValue (apvts, ParameterIds::time, row.timeMs) },
            { ParameterIds::sync,     isSynced ? 1.0f : 0.0f },
            { ParameterIds::division, toNormalisedPresetValue (apvts, ParameterIds::division, (float) divisionIndex) },
            { ParameterIds::feedback, toNormalisedPresetValue (apvts, ParameterIds::feedback, row.feedback) },
            { ParameterIds::spread,   toNormalisedPresetValue (apvts, ParameterIds::spread, row.spread) },
            { ParameterIds::mod,      toNormalisedPresetValue (apvts, ParameterIds::mod, row.mod) },
            { ParameterIds::wet,      toNormalisedPresetValue (apvts, ParameterIds::wet, row.wet) },
            { ParameterIds::dry,      toNormalisedPresetValue (apvts, ParameterIds::dry, row.dry) },
        };
        presets.push_back (std::move (preset));
    }

    presetManager.initializeFactoryPresets (presets);
}

void HalvernPresetManager::initializeFactoryPresets (const std::vector<FactoryPreset>& presets)
{
    const auto folder = getFactoryPresetsDirectory();
    const auto marker = folder.getChildFile (factoryVersionMarkerName);

    // The marker is read through the bounded reader, so a missing, oversized or non-regular marker
    // reads as empty and the whole set is rewritten.
    if (readRegularFileText (marker).trim() == presetFileVersion)
        return;

    // The result is ignored: if the folder cannot be made, each replace fails on opening it and
    // the loop carries on.
    folder.createDirectory();

    for (const auto& preset : presets)
    {
        auto* parameters = new juce::DynamicObject();
        // The var takes ownership of the object through its reference count, so no delete is
        // needed.
        juce::var parametersVar (parameters);

        // Values widen to double for the JSON text.
        for (const auto& [id, value] : preset.parameters)
            parameters->setProperty (id, (double) value);

        auto* object = new juce::DynamicObject();
        juce::var objectVar (object);
        object->setProperty ("parameters", parametersVar);
        object->setProperty ("version", presetFileVersion);
        object->setProperty ("plugin", pluginName);
        object->setProperty ("factory", true);

        // A file that cannot be written is not retried: the marker goes down
        // regardless. A folder another process holds is left for the next
        // instance to fill, without the marker, so a start waits for it once.
        if (replaceFileWithText (presetFileIn (folder, preset.name), toPresetFileText (objectVar))
            == FileReplace::folderHeldElsewhere)
        {
            juce::Logger::writeToLog ("[PresetManager] Factory folder held by another process, factory presets not written");
            return;
        }
    }

    // A marker that could not be written whole is not written at all, so the
    // next construction tries the set again.
    replaceFileWithText (marker, presetFileVersion);
    // The count is of the presets passed in, whether or not each file was written.
    juce::Logger::writeToLog ("[PresetManager] Factory presets initialized: " + juce::String ((int) presets.size()));
}
