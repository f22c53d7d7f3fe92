#pragma once

#include <array>

// One row of the factory set: plain values as the user would dial them in.
struct FactoryPresetRow
{
    const char* name;
    float timeMs;
    const char* division; // a "division" choice text, or nullptr for a free-running time
    float feedback, spread, mod, wet, dry;
};

// The 24 factory presets, in the order their files are written.
extern const std::array<FactoryPresetRow, 24> factoryPresetTable;

// The file in the Factory folder that names the version its files were written by.
inline constexpr const char* factoryVersionMarkerName = ".factory-version";
