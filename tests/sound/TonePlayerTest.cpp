// The player on ALSA's own file plug-in: what the default device would have
// played lands in a file, and is measured as a listener would hear it.
#include "sound/TonePlayer.h"
#include "sound/Tone.h"
#include "tests/sound/SoundMeasure.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

namespace
{

class TonePlayerTest : public ::testing::Test
{
protected:
    // ALSA's configuration for this process: the default device writes raw
    // samples to capture.raw and plays them nowhere.
    TonePlayerTest()
    {
        capture = dir.filePath(QStringLiteral("capture.raw"));
        const QString conf = dir.filePath(QStringLiteral("asound.conf"));
        QFile file(conf);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("pcm.!default {\n"
                                  "    type file\n"
                                  "    slave.pcm { type null }\n"
                                  "    file \"%1\"\n"
                                  "    format \"raw\"\n"
                                  "}\n"
                                  "pcm.absent { type hw card 31 }\n")
                       .arg(capture)
                       .toUtf8());
        file.close();
        qputenv("ALSA_CONFIG_PATH", conf.toLocal8Bit());
    }

    std::vector<std::int16_t> captured() const
    {
        QFile file(capture);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        std::vector<std::int16_t> samples(size_t(bytes.size()) / 2);
        std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
        return samples;
    }

    QTemporaryDir dir;
    QString capture;
};

// The station starts the player's thread once its window is up; a tone
// posted before that starts it.
TEST_F(TonePlayerTest, AcceptedThenRefusedArePlayedInOrder)
{
    for (const bool startedFirst : {false, true}) {
        SCOPED_TRACE(startedFirst ? "started before the first tone" : "started by the first tone");
        QFile::remove(capture);
        {
            TonePlayer player(0.5);
            if (startedFirst) {
                player.start();
                player.start(); // again: nothing
            }
            player.play(ScanCue::Accepted);
            player.play(ScanCue::Refused);
            player.waitUntilPlayed();
        } // closes the device: the plug-in has written everything
        const std::vector<SoundMeasure::Stretch> heard =
            SoundMeasure::stretches(captured(), Tone::kSampleRate);
        ASSERT_EQ(heard.size(), 2u);
        const struct {
            Tone::Shape shape;
        } want[] = {{Tone::accepted()}, {Tone::refused()}};
        for (size_t k = 0; k < 2; ++k) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(heard[k].frequencyHz, want[k].shape.frequencyHz,
                        want[k].shape.frequencyHz * 0.03);
            // The stretch loses the quietest milliseconds of its attack and release.
            const double ms = double(heard[k].count) * 1000 / Tone::kSampleRate;
            EXPECT_LE(ms, want[k].shape.durationMs);
            EXPECT_GE(ms, want[k].shape.durationMs - 15);
            EXPECT_NEAR(heard[k].peak, Tone::kPeak / 2, Tone::kPeak * 0.02); // the volume
        }
    }
}

// A device that cannot be opened: every tone is dropped at once, the caller
// never waits, and the log says so once (checked in the station's log by the
// end-to-end run).
TEST_F(TonePlayerTest, NoDeviceDropsEveryToneAndGoesOn)
{
    TonePlayer player(1.0, QStringLiteral("absent"));
    for (int i = 0; i < 10; ++i)
        player.play(i % 2 ? ScanCue::Accepted : ScanCue::Refused);
    player.waitUntilPlayed();
    player.play(ScanCue::Accepted);
    player.waitUntilPlayed();
    EXPECT_FALSE(QFile::exists(capture));
}

} // namespace
