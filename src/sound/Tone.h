#pragma once

#include <cstdint>
#include <vector>

// The station's scan tones, made here from sine waves: no sound files. Pure
// arithmetic, so the shape of a tone is tested without a sound device.
namespace Tone
{

// The rate every tone is rendered and played at (mono, 16-bit).
inline constexpr int kSampleRate = 48000;

// A sine tone with a raised-cosine attack and release: no click at either end.
struct Shape {
    double frequencyHz;
    int durationMs; // attack and release included
    int attackMs;
    int releaseMs;
};

// After every recorded roll: short and high, like a scanner's own beep.
Shape accepted();
// After every refusal: lower and four times as long, heard as a different
// sound over a bay's noise, not as a louder beep.
Shape refused();

// The loudest sample a tone reaches at full volume: headroom below 16-bit
// full scale, so neither the tone nor a resampler after it clips.
inline constexpr int kPeak = 26000;

// The tone's samples at a volume from 0 (silent) to 1 (kPeak); a volume
// outside that range is held to it.
std::vector<std::int16_t> render(const Shape& shape, double volume, int sampleRate = kSampleRate);

} // namespace Tone
