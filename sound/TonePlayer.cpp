#include "sound/TonePlayer.h"

#include "base/Log.h"
#include "sound/Tone.h"

#include <alsa/asoundlib.h>
#include <chrono>

namespace
{

// A scanner that fires faster than the tones play does not build up sound
// for minutes: past this many waiting tones a new one is dropped.
constexpr size_t kMostWaiting = 4;
// What ALSA may buffer ahead of the device: short, so a tone starts soon.
constexpr unsigned kLatencyUs = 100000;

// ALSA reports its own errors on standard error; the station's log is there
// too and says once, in its own words, that there is no sound.
void quietAlsa(const char*, int, const char*, int, const char*, ...)
{
}

snd_pcm_t* pcmOf(void* handle)
{
    return static_cast<snd_pcm_t*>(handle);
}

} // namespace

TonePlayer::TonePlayer(double volume, QString device) : device_(std::move(device)), volume_(volume)
{
    snd_lib_error_set_handler(quietAlsa);
    worker_ = std::thread([this] { run(); });
}

TonePlayer::~TonePlayer()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    worker_.join();
    closeDevice();
}

void TonePlayer::play(ScanCue cue)
{
    {
        std::lock_guard lock(mutex_);
        if (queue_.size() >= kMostWaiting)
            return;
        queue_.push_back(cue);
    }
    wake_.notify_one();
}

void TonePlayer::waitUntilPlayed()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void TonePlayer::run()
{
    // The tones are made here rather than while the station builds its
    // window: a few milliseconds of sines, ready long before the first roll.
    // A cue posted meanwhile waits in the queue.
    accepted_ = Tone::render(Tone::accepted(), volume_);
    refused_ = Tone::render(Tone::refused(), volume_);
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_)
            break;
        const ScanCue cue = queue_.front();
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        const std::vector<std::int16_t>& samples = cue == ScanCue::Accepted ? accepted_ : refused_;
        const auto heardUntil =
            std::chrono::steady_clock::now() +
            std::chrono::microseconds(std::int64_t(samples.size()) * 1000000 / Tone::kSampleRate);
        playSamples(samples);
        lock.lock();
        // A tone takes its own time also where the device takes it at once
        // (a file, a dropped tone): tones never pile up faster than heard.
        wake_.wait_until(lock, heardUntil, [this] { return stopping_; });
        if (stopping_)
            break;
        busy_ = false;
        if (queue_.empty())
            idle_.notify_all();
    }
    busy_ = false;
    idle_.notify_all();
}

bool TonePlayer::openDevice()
{
    if (pcm_)
        return true;
    snd_pcm_t* pcm = nullptr;
    // Opened without waiting: a device another program holds is busy now,
    // and the tone is dropped rather than played late.
    int error = snd_pcm_open(&pcm, device_.toLocal8Bit().constData(), SND_PCM_STREAM_PLAYBACK,
                             SND_PCM_NONBLOCK);
    if (error < 0) {
        deviceFailed(QStringLiteral("cannot open"), error);
        return false;
    }
    // Writes and the drain wait for the device: this thread has nothing else to do.
    snd_pcm_nonblock(pcm, 0);
    error = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                               Tone::kSampleRate, 1, kLatencyUs);
    if (error < 0) {
        snd_pcm_close(pcm);
        deviceFailed(QStringLiteral("cannot set up"), error);
        return false;
    }
    pcm_ = pcm;
    return true;
}

void TonePlayer::playSamples(const std::vector<std::int16_t>& samples)
{
    if (!openDevice())
        return;
    snd_pcm_t* pcm = pcmOf(pcm_);
    const std::int16_t* next = samples.data();
    snd_pcm_uframes_t left = samples.size();
    while (left > 0) {
        snd_pcm_sframes_t written = snd_pcm_writei(pcm, next, left);
        if (written < 0)
            written = snd_pcm_recover(pcm, int(written), 1);
        if (written < 0) {
            deviceFailed(QStringLiteral("cannot play on"), int(written));
            closeDevice();
            return;
        }
        next += written;
        left -= snd_pcm_uframes_t(written);
    }
    // The tone is played out before the next is written, and the device is
    // kept open and ready for it (a plug-in that writes a file keeps one file).
    snd_pcm_drain(pcm);
    snd_pcm_prepare(pcm);
}

void TonePlayer::closeDevice()
{
    if (pcm_)
        snd_pcm_close(pcmOf(pcm_));
    pcm_ = nullptr;
}

void TonePlayer::deviceFailed(const QString& what, int error)
{
    if (failureLogged_)
        return;
    failureLogged_ = true;
    stationLog(QStringLiteral("sound: %1 the device %2 (%3); the station goes on without tones")
                   .arg(what, device_, QString::fromLocal8Bit(snd_strerror(error))));
}
