#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

// Lets failing checks show framework texts and lists as text.
namespace juce
{
inline void PrintTo (const String& text, std::ostream* out)
{
    *out << text.quoted().toStdString();
}

inline void PrintTo (const StringArray& lines, std::ostream* out)
{
    *out << "{";
    for (int i = 0; i < lines.size(); ++i)
        *out << (i == 0 ? " " : ", ") << lines[i].quoted().toStdString();
    *out << " }";
}
} // namespace juce
