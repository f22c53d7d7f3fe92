#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The nine parameter ids, in the order the host lists them.
namespace ParameterIds
{
inline constexpr const char* time     = "time";
inline constexpr const char* sync     = "sync";
inline constexpr const char* division = "division";
inline constexpr const char* feedback = "feedback";
inline constexpr const char* spread   = "spread";
inline constexpr const char* mod      = "mod";
inline constexpr const char* wet      = "wet";
inline constexpr const char* dry      = "dry";
inline constexpr const char* bypass   = "bypass";
} // namespace ParameterIds

// Length of each "division" choice in quarter notes, in choice order.
inline constexpr std::array<float, 12> subdivisionFactors {
    1.0f, 0.5f, 0.25f,                   // 1/4, 1/8, 1/16
    1.5f, 0.75f, 0.375f,                 // dotted
    2.0f / 3.0f, 1.0f / 3.0f, 1.0f / 6.0f, // triplets
    0.8f, 0.4f, 0.2f                     // quintuplets
};

// Choice texts of "division", index-aligned with subdivisionFactors.
juce::StringArray divisionChoices();
