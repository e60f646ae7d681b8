#include "sound/TonePlayer.h"

#include "base/Log.h"
#include "sound/Tone.h"

#include <alsa/asoundlib.h>
#include <chrono>
#include <dlfcn.h>
#include <type_traits>

namespace
{

// The sound library, opened by the tone thread when it starts. Linked to
// the program, it was loaded and relocated before the station drew its first
// frame (and every symbol the program looked up passed it by), for tones
// first heard seconds later.
struct Alsa {
    decltype(&snd_lib_error_set_handler) lib_error_set_handler;
    decltype(&snd_pcm_open) pcm_open;
    decltype(&snd_pcm_nonblock) pcm_nonblock;
    decltype(&snd_pcm_set_params) pcm_set_params;
    decltype(&snd_pcm_writei) pcm_writei;
    decltype(&snd_pcm_recover) pcm_recover;
    decltype(&snd_pcm_drain) pcm_drain;
    decltype(&snd_pcm_prepare) pcm_prepare;
    decltype(&snd_pcm_close) pcm_close;
    decltype(&snd_strerror) strerror;
};

constexpr const char* kAlsaLibrary = "libasound.so.2";

// The library's functions, or null with the reason; opened once per process.
const Alsa* alsa(QString* why = nullptr)
{
    static QString failure;
    static const Alsa* const loaded = []() -> const Alsa* {
        void* library = dlopen(kAlsaLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            failure = QString::fromLocal8Bit(dlerror());
            return nullptr;
        }
        static Alsa functions;
        bool complete = true;
        const auto find = [&](auto& function, const char* name) {
            function =
                reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            complete = complete && function;
        };
        find(functions.lib_error_set_handler, "snd_lib_error_set_handler");
        find(functions.pcm_open, "snd_pcm_open");
        find(functions.pcm_nonblock, "snd_pcm_nonblock");
        find(functions.pcm_set_params, "snd_pcm_set_params");
        find(functions.pcm_writei, "snd_pcm_writei");
        find(functions.pcm_recover, "snd_pcm_recover");
        find(functions.pcm_drain, "snd_pcm_drain");
        find(functions.pcm_prepare, "snd_pcm_prepare");
        find(functions.pcm_close, "snd_pcm_close");
        find(functions.strerror, "snd_strerror");
        if (!complete) {
            failure = QStringLiteral("%1 lacks a function").arg(QLatin1String(kAlsaLibrary));
            return nullptr;
        }
        return &functions;
    }();
    if (!loaded && why)
        *why = failure;
    return loaded;
}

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
}

TonePlayer::~TonePlayer()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
    closeDevice();
}

void TonePlayer::start()
{
    std::call_once(started_, [this] { worker_ = std::thread([this] { run(); }); });
}

void TonePlayer::play(ScanCue cue)
{
    start();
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
    // The sound library is opened and the tones are made here rather than
    // while the station builds its window: a few milliseconds, done long
    // before the first roll. A cue posted meanwhile waits in the queue.
    if (const Alsa* functions = alsa())
        functions->lib_error_set_handler(quietAlsa);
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
    QString why;
    const Alsa* const a = alsa(&why);
    if (!a) {
        if (!failureLogged_) {
            failureLogged_ = true;
            stationLog(
                QStringLiteral("sound: cannot load %1 (%2); the station goes on without tones")
                    .arg(QLatin1String(kAlsaLibrary), why));
        }
        return false;
    }
    snd_pcm_t* pcm = nullptr;
    // Opened without waiting: a device another program holds is busy now,
    // and the tone is dropped rather than played late.
    int error = a->pcm_open(&pcm, device_.toLocal8Bit().constData(), SND_PCM_STREAM_PLAYBACK,
                            SND_PCM_NONBLOCK);
    if (error < 0) {
        deviceFailed(QStringLiteral("cannot open"), error);
        return false;
    }
    // Writes and the drain wait for the device: this thread has nothing else to do.
    a->pcm_nonblock(pcm, 0);
    error = a->pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                              Tone::kSampleRate, 1, kLatencyUs);
    if (error < 0) {
        a->pcm_close(pcm);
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
    const Alsa* const a = alsa();
    snd_pcm_t* pcm = pcmOf(pcm_);
    const std::int16_t* next = samples.data();
    snd_pcm_uframes_t left = samples.size();
    while (left > 0) {
        snd_pcm_sframes_t written = a->pcm_writei(pcm, next, left);
        if (written < 0)
            written = a->pcm_recover(pcm, int(written), 1);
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
    a->pcm_drain(pcm);
    a->pcm_prepare(pcm);
}

void TonePlayer::closeDevice()
{
    if (pcm_)
        alsa()->pcm_close(pcmOf(pcm_)); // an open device means the library is there
    pcm_ = nullptr;
}

void TonePlayer::deviceFailed(const QString& what, int error)
{
    if (failureLogged_)
        return;
    failureLogged_ = true;
    stationLog(QStringLiteral("sound: %1 the device %2 (%3); the station goes on without tones")
                   .arg(what, device_, QString::fromLocal8Bit(alsa()->strerror(error))));
}
