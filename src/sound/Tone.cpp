/*
 * Defines the two cue shapes and renders a shape to 16-bit samples. Each sample is a sine at the
 * shape's frequency, scaled by volume times kPeak and by a raised-cosine envelope at both ends.
 */
#include "sound/Tone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Tone
{

Shape accepted()
{
    // At 48000 Hz this is 5760 samples, with 240 attack and 1200 release samples.
    return {1760.0, 120, 5, 25};
}

Shape refused()
{
    return {660.0, 480, 10, 60};
}

std::vector<std::int16_t> render(const Shape& shape, double volume, int sampleRate)
{
    const double gain = std::clamp(volume, 0.0, 1.0) * kPeak;
    const auto samplesOf = [sampleRate](int ms) {
        // Milliseconds to samples in 64-bit arithmetic, rounding down and never negative: 25 ms at
        // 44100 Hz gives 1102.
        return std::max<std::int64_t>(0, std::int64_t(ms) * sampleRate / 1000);
    };
    const std::int64_t count = samplesOf(shape.durationMs);
    const std::int64_t attack = std::min(samplesOf(shape.attackMs), count);
    // Release is capped at what the attack leaves, so the two ramps never overlap. A zero attack
    // or release is never divided by, because the branch that would need it is not taken.
    const std::int64_t release = std::min(samplesOf(shape.releaseMs), count - attack);
    const double step = 2.0 * std::numbers::pi * shape.frequencyHz / sampleRate;

    std::vector<std::int16_t> samples(size_t(count), 0);
    for (std::int64_t i = 0; i < count; ++i) {
        // Raised cosine from 0 to 1 over the attack, back to 0 over the release.
        double envelope = 1.0;
        if (i < attack)
            envelope = 0.5 - 0.5 * std::cos(std::numbers::pi * double(i) / double(attack));
        else if (i >= count - release)
            envelope =
                0.5 - 0.5 * std::cos(std::numbers::pi * double(count - 1 - i) / double(release));
        samples[size_t(i)] =
            std::int16_t(std::lround(gain * envelope * std::sin(step * double(i))));
    }
    return samples;
}

} // namespace Tone
