#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Measures of a captured or rendered tone, as a listener would tell tones apart.
namespace SoundMeasure
{

struct Stretch {
    size_t first = 0; // sample index
    size_t count = 0;
    double frequencyHz = 0; // from the zero crossings
    int peak = 0;           // largest |sample|
};

// The stretches of sound in the samples, split where the sound stays below
// quiet (absolute value) for at least one millisecond.
std::vector<Stretch> stretches(const std::vector<std::int16_t>& samples, int sampleRate,
                               int quiet = 1000);

// The dominant frequency of a stretch: half its sign changes per second.
double frequencyOf(const std::int16_t* samples, size_t count, int sampleRate);

} // namespace SoundMeasure
