#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <mutex>
#include <vector>

// One factory preset as built from the constant table: its name and, in
// ascending id order, each parameter id with its normalised value.
struct FactoryPreset
{
    juce::String name;
    std::map<juce::String, float> parameters;
};

// The preset library of one processor: where presets live, the preset files,
// and the current preset the page shows.
//
// Folders: <home>/Library/<pluginName>/Presets/Factory and .../User.
// A preset name becomes its file name by replacing each "/", "\" and ":" with
// "_" and appending ".json" (toFileNameForm).
//
// Threads: the preset operations run on the message thread. The current
// preset name is also read and written by the host's state save and restore,
// so it is reached only through getCurrentPresetName / setCurrentPresetName,
// which take a short lock of their own; the audio thread never touches it.
class HalvernPresetManager
{
public:
    // Creates the Factory and User folders and removes from them the temporary
    // files of writers that died mid-write; never fails.
    HalvernPresetManager (juce::AudioProcessorValueTreeState& tree, const juce::String& pluginName);
    ~HalvernPresetManager();

    // Worked out afresh on every call; none of them creates or tests a folder.
    juce::File getPresetsDirectory() const;
    juce::File getFactoryPresetsDirectory() const;
    juce::File getUserPresetsDirectory() const;

    // The parameters (all but bypass) as a preset object, and back.
    juce::var createPresetState() const;
    bool applyPresetState (const juce::var& state);

    bool isFactoryPreset (const juce::String& name) const;
    bool savePreset (const juce::String& name);
    bool loadPreset (const juce::String& name);
    bool loadPresetFromFile (const juce::File& file);
    juce::StringArray getPresetList() const;
    juce::String selectNextPreset();
    juce::String selectPreviousPreset();
    bool deletePreset (const juce::String& name);

    // Writes the factory files unless the Factory folder's version marker is current.
    void initializeFactoryPresets (const std::vector<FactoryPreset>& presets);

    // Safe from the message thread and the host's state thread. A name that
    // is not Unicode text is never kept: the default name takes its place.
    juce::String getCurrentPresetName() const;
    void setCurrentPresetName (const juce::String& name);

    // The list position where a step last found the current name; -1 until then.
    int getCurrentPresetIndex() const { return currentPresetIndex; }

    static juce::String toFileNameForm (const juce::String& presetName);

    static constexpr const char* defaultPresetName = "Default";

private:
    juce::File presetFileIn (const juce::File& folder, const juce::String& presetName) const;
    bool loadAndApply (const juce::File& file);
    juce::String stepFromCurrentPreset (int step);

    juce::AudioProcessorValueTreeState& apvts;
    const juce::String pluginName;

    mutable std::mutex currentPresetNameLock;
    juce::String currentPresetName { defaultPresetName };
    int currentPresetIndex = -1;

    JUCE_DECLARE_NON_COPYABLE (HalvernPresetManager)
};
