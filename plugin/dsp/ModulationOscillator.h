#pragma once

#include <cstddef>
#include <vector>

namespace skarvel
{
// A sine read from a lookup table, producing exactly what the framework's Oscillator gives with
// a lookup table and a frequency set at once: the same table, the same single-precision phase
// steps and wraps, the same interpolation. The waveform is a plain function pointer, so a sample
// costs no indirect call through a std::function.
class ModulationOscillator
{
public:
    using Waveform = float (*) (float);

    // Restarts at phase 0.
    void prepare (double sampleRate) noexcept;
    // The engine never glides its modulation frequency, so a new one applies at once.
    void setFrequency (float newFrequencyHz) noexcept;
    // Fills the table over -pi..pi. Allocates: never call it on the audio thread.
    void initialise (Waveform waveform, size_t numPoints);
    bool isInitialised() const noexcept { return ! table.empty(); }

    // The next numSamples values, each the waveform at (phase - pi) before that sample's step.
    void fill (float* values, int numSamples) noexcept;

private:
    // The phase and how it steps. fill() works on a copy, which stays in registers while values
    // are stored (a store of a float could otherwise be taken to change it).
    struct Stepping
    {
        float increment = 0.0f;
        float phase = 0.0f;

        // The binade [binadeBottom, binadeTop) the phase was last found in, and the exact amount
        // each step adds within it (0 when a step is not the same every time there).
        float binadeBottom = 0.0f;
        float binadeTop = 0.0f;
        float uniformStep = 0.0f;

        float stepOnce() noexcept;
        bool nextStepsStayInBinade (int steps) noexcept;
        void findBinade() noexcept;
    };

    void updateIncrement() noexcept;

    std::vector<float> table;
    float tableScaler = 0.0f;
    float tableOffset = 0.0f;

    float sampleRate = 48000.0f;
    float frequency = 440.0f;
    Stepping stepping;
};
} // namespace skarvel
