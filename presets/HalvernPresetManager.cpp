#include "HalvernPresetManager.h"
#include "CheckedFileReplace.h"

#include "../plugin/UserFolders.h"

HalvernPresetManager::HalvernPresetManager (juce::AudioProcessorValueTreeState& tree, const juce::String& name)
    : apvts (tree), pluginName (name)
{
    // Failures are left to the operations, which then fail by their own rules.
    for (const auto& folder : { getFactoryPresetsDirectory(), getUserPresetsDirectory() })
    {
        folder.createDirectory();
        removeAbandonedTemporaryFiles (folder);
    }
}

HalvernPresetManager::~HalvernPresetManager() = default;

juce::File HalvernPresetManager::getPresetsDirectory() const
{
    return getUserProfileFolder().getChildFile ("Library").getChildFile (pluginName).getChildFile ("Presets");
}

juce::File HalvernPresetManager::getFactoryPresetsDirectory() const
{
    return getPresetsDirectory().getChildFile ("Factory");
}

juce::File HalvernPresetManager::getUserPresetsDirectory() const
{
    return getPresetsDirectory().getChildFile ("User");
}

juce::String HalvernPresetManager::toFileNameForm (const juce::String& presetName)
{
    return presetName.replaceCharacters ("/\\:", "___");
}

juce::File HalvernPresetManager::presetFileIn (const juce::File& folder, const juce::String& presetName) const
{
    // Joined as text rather than through getChildFile, which would read a
    // leading "~" as somebody's home folder and leave the preset folder.
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString()
                       + toFileNameForm (presetName) + ".json");
}

juce::String HalvernPresetManager::getCurrentPresetName() const
{
    const std::lock_guard<std::mutex> lock (currentPresetNameLock);
    return currentPresetName;
}

namespace
{
// Lone surrogates and numbers beyond U+10FFFF (from a character reference in a
// saved state, or malformed UTF-8 in a file name) are no text: no page shows
// them and no other program reads them back.
bool isUnicodeText (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = (juce::uint32) p.getAndAdvance();

        if (c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
            return false;
    }

    return true;
}
} // namespace

void HalvernPresetManager::setCurrentPresetName (const juce::String& name)
{
    const std::lock_guard<std::mutex> lock (currentPresetNameLock);
    currentPresetName = isUnicodeText (name) ? name : juce::String (defaultPresetName);
}
