#pragma once

#include <juce_core/juce_core.h>

// Preset names in several scripts, with an emoji, a combining accent and a
// long name, for every path that carries a name between page and plug-in.
inline juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

inline const juce::StringArray& presetNamesBeyondAscii()
{
    static const juce::StringArray names = []
    {
        juce::StringArray list;
        for (const auto* name : { u8"Café", u8"Ça va", u8"Grüße", u8"日本語のプリセット", u8"简体", u8"naïve—delay",
                                  u8"Tape 🎸 Echo", u8"Cafe\u0301 combiné" })
            list.add (utf8 (name));

        // 200 characters whose file name still fits the file system's 255 bytes.
        auto longName = utf8 (u8"Très longue répétition ");
        while (longName.length() < 200)
            longName << "x";
        list.add (longName);
        return list;
    }();
    return names;
}
