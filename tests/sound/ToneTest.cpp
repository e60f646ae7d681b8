// The scan tones as numbers: length, frequency, envelope and headroom.
#include "sound/Tone.h"
#include "tests/sound/SoundMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

int peakOf(const std::vector<std::int16_t>& s, size_t from, size_t to)
{
    int peak = 0;
    for (size_t i = from; i < to && i < s.size(); ++i)
        peak = std::max(peak, std::abs(int(s[i])));
    return peak;
}

TEST(Tone, EachToneHasItsLengthFrequencyAndHeadroom)
{
    const struct {
        const char* name;
        Tone::Shape shape;
    } tones[] = {{"accepted", Tone::accepted()}, {"refused", Tone::refused()}};
    for (const auto& t : tones) {
        SCOPED_TRACE(t.name);
        for (int rate : {Tone::kSampleRate, 44100}) {
            const std::vector<std::int16_t> s = Tone::render(t.shape, 1.0, rate);
            ASSERT_EQ(s.size(), size_t(t.shape.durationMs) * size_t(rate) / 1000);
            EXPECT_NEAR(SoundMeasure::frequencyOf(s.data(), s.size(), rate), t.shape.frequencyHz,
                        t.shape.frequencyHz * 0.02);
            // Full volume reaches the peak and never passes it: no clipping.
            EXPECT_LE(peakOf(s, 0, s.size()), Tone::kPeak);
            EXPECT_GE(peakOf(s, 0, s.size()), Tone::kPeak * 98 / 100);
        }
    }
    // Told apart by ear: the refusal is lower and much longer.
    EXPECT_LT(Tone::refused().frequencyHz * 2, Tone::accepted().frequencyHz);
    EXPECT_GE(Tone::refused().durationMs, 3 * Tone::accepted().durationMs);
}

// The envelope rises from silence and falls back to it (no click at either
// end), and is flat in between.
TEST(Tone, EnvelopeRisesAndFallsWithoutAStep)
{
    const Tone::Shape shape = Tone::refused();
    const int rate = Tone::kSampleRate;
    const std::vector<std::int16_t> s = Tone::render(shape, 1.0, rate);
    const size_t attack = size_t(shape.attackMs * rate / 1000);
    const size_t release = size_t(shape.releaseMs * rate / 1000);
    const size_t period = size_t(rate / shape.frequencyHz) + 1;

    EXPECT_EQ(s.front(), 0);
    EXPECT_LT(std::abs(int(s.back())), Tone::kPeak / 100);
    EXPECT_LT(peakOf(s, 0, period), Tone::kPeak / 10); // first cycle: near silence
    EXPECT_LT(peakOf(s, s.size() - period, s.size()), Tone::kPeak / 10); // last cycle too
    // Half-way through the attack and the release: about half the peak.
    EXPECT_NEAR(peakOf(s, attack / 2 - period / 2, attack / 2 + period / 2), Tone::kPeak / 2,
                Tone::kPeak * 0.15);
    const size_t midRelease = s.size() - release / 2;
    EXPECT_NEAR(peakOf(s, midRelease - period / 2, midRelease + period / 2), Tone::kPeak / 2,
                Tone::kPeak * 0.15);
    // The body: full level in every cycle.
    for (size_t from = attack; from + period < s.size() - release; from += period)
        ASSERT_GE(peakOf(s, from, from + period), Tone::kPeak * 97 / 100) << "at " << from;
    // No step between neighbours larger than the sine's own steepest one.
    const double steepest = Tone::kPeak * 2 * M_PI * shape.frequencyHz / rate;
    for (size_t i = 1; i < s.size(); ++i)
        ASSERT_LE(std::abs(int(s[i]) - int(s[i - 1])), steepest * 1.05 + 1) << "at " << i;
}

TEST(Tone, VolumeScalesAndIsHeldToItsRange)
{
    const Tone::Shape shape = Tone::accepted();
    const auto peak = [&](double volume) {
        const std::vector<std::int16_t> s = Tone::render(shape, volume);
        return peakOf(s, 0, s.size());
    };
    EXPECT_EQ(peak(0.0), 0);
    EXPECT_EQ(peak(-1.0), 0);
    EXPECT_NEAR(peak(0.5), Tone::kPeak / 2, Tone::kPeak * 0.02);
    EXPECT_EQ(peak(7.0), peak(1.0));
}

} // namespace

namespace SoundMeasure
{

double frequencyOf(const std::int16_t* samples, size_t count, int sampleRate)
{
    size_t changes = 0;
    int last = 0;
    for (size_t i = 0; i < count; ++i) {
        const int sign = samples[i] > 0 ? 1 : samples[i] < 0 ? -1 : 0;
        if (sign != 0 && last != 0 && sign != last)
            ++changes;
        if (sign != 0)
            last = sign;
    }
    return count ? changes / 2.0 * sampleRate / double(count) : 0;
}

std::vector<Stretch> stretches(const std::vector<std::int16_t>& samples, int sampleRate, int quiet)
{
    std::vector<Stretch> found;
    const size_t window = size_t(sampleRate / 1000);
    bool inSound = false;
    for (size_t from = 0; from + window <= samples.size(); from += window) {
        const int peak = peakOf(samples, from, from + window);
        if (peak >= quiet) {
            if (!inSound)
                found.push_back({from, 0, 0, 0});
            inSound = true;
            found.back().count = from + window - found.back().first;
            found.back().peak = std::max(found.back().peak, peak);
        } else {
            inSound = false;
        }
    }
    for (Stretch& s : found)
        s.frequencyHz = frequencyOf(samples.data() + s.first, s.count, sampleRate);
    return found;
}

} // namespace SoundMeasure
