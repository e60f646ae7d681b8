#pragma once

#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// What a scan sounds like.
enum class ScanCue { Accepted, Refused };

// Plays the scan tones through an ALSA device (the default one: on a kiosk
// with PipeWire or PulseAudio that is their ALSA plug-in) from a thread of its
// own. play() only posts to a short queue and returns, so the screen never
// waits for a sound device. No device, a busy or a failing one: the tones are
// dropped, one log line says why, and every later tone tries the device again.
class TonePlayer
{
public:
    // volume 0..1; device is an ALSA PCM name.
    explicit TonePlayer(double volume, QString device = QStringLiteral("default"));
    ~TonePlayer(); // drops what is still queued, ends the thread
    TonePlayer(const TonePlayer&) = delete;
    TonePlayer& operator=(const TonePlayer&) = delete;

    // Starts the thread, which opens the sound library and makes the tones
    // before it takes the first cue; nothing when it runs already. The
    // station starts it once its first frame is on the screen, so that this
    // work does not compete with the window's for a core; the first play()
    // starts it if nothing did.
    void start();

    void play(ScanCue cue);

    // Returns once every tone posted so far was played or dropped (for tests
    // and benchmarks; the station never waits).
    void waitUntilPlayed();

private:
    void run();
    bool openDevice();
    void playSamples(const std::vector<std::int16_t>& samples);
    void closeDevice();
    void deviceFailed(const QString& what, int error);

    const QString device_;
    const double volume_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<ScanCue> queue_;
    bool busy_ = false;
    bool stopping_ = false;

    // The worker's own: the tones, the open device, and whether a failure was logged.
    std::vector<std::int16_t> accepted_;
    std::vector<std::int16_t> refused_;
    void* pcm_ = nullptr;
    bool failureLogged_ = false;
    std::once_flag started_;
    std::thread worker_;
};
