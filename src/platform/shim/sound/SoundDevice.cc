#include "platform/shim/sound/SoundDevice.h"

#include "platform/shim/com/RefCount.h"
#include "platform/shim/time/SystemClock.h"

#include <SDL2/SDL.h>
#include <alsa/asoundlib.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace tesvara::shim {

namespace {

double clockSeconds()
{
    FILETIME time;
    GetSystemTimeAsFileTime(&time);
    const int64_t ticks = static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    return static_cast<double>(ticks - kFileTimeUnixEpoch) / kTicksPerSecond;
}

// ALSA writes every step of a failed device search to standard error; the
// one line of noSoundDevice says what matters.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// The audio part of SDL. SDL and ALSA are loaded with the first sound device,
// not with the program: they bring some thirty libraries of their own, which
// every start would otherwise load and bind before the first frame.
struct SdlAudio {
    decltype(&SDL_SetHint) setHint = nullptr;
    decltype(&SDL_InitSubSystem) initSubSystem = nullptr;
    decltype(&SDL_OpenAudioDevice) openAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) pauseAudioDevice = nullptr;
    decltype(&SDL_CloseAudioDevice) closeAudioDevice = nullptr;
};

// Set up once for the process; null without it (no SDL, or no audio in it).
const SdlAudio* sdlAudio()
{
    static const SdlAudio* const audio = []() -> const SdlAudio* {
        // Kept for the life of the process, as a linked library would be.
        void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!sdl)
            return nullptr;
        auto* functions = new SdlAudio;
        auto find = [sdl](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(sdl, name));
            return function != nullptr;
        };
        if (!find(functions->setHint, "SDL_SetHint") || !find(functions->initSubSystem, "SDL_InitSubSystem")
            || !find(functions->openAudioDevice, "SDL_OpenAudioDevice")
            || !find(functions->pauseAudioDevice, "SDL_PauseAudioDevice")
            || !find(functions->closeAudioDevice, "SDL_CloseAudioDevice")) {
            delete functions;
            return nullptr;
        }
        // SDL would otherwise take SIGINT and SIGTERM for events that nobody
        // here reads, and the program could no longer be ended.
        functions->setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The ALSA that SDL opens is this one: a library is loaded once.
        if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
            if (auto setHandler = reinterpret_cast<decltype(&snd_lib_error_set_handler)>(
                    dlsym(alsa, "snd_lib_error_set_handler")))
                setHandler(&ignoreAlsaError);
        }
        if (functions->initSubSystem(SDL_INIT_AUDIO) != 0) {
            delete functions;
            return nullptr;
        }
        return functions;
    }();
    return audio;
}

// Said once a process: sound goes to the null sink from now on.
void noSoundDevice()
{
    static std::once_flag said;
    std::call_once(said, [] { std::fputs("tesvara: no sound device opens; videos play without sound\n", stderr); });
}

// Whether the cursor, moving from `from` on by `count` bytes in a loop of
// `size`, reaches `offset` (lands on it or passes it).
bool reaches(uint64_t from, uint64_t count, uint64_t offset, uint64_t size)
{
    if (count >= size)
        return true;
    const uint64_t distance = (offset + size - from % size) % size;
    return distance != 0 && distance <= count;
}

class Buffer : public SoundBuffer {
public:
    Buffer(const WAVEFORMATEX& format, DWORD size)
        : bytes_(size), blockAlign_(std::max<DWORD>(1, format.nBlockAlign)),
          bytesPerSecond_(format.nAvgBytesPerSec)
    {
        refs_.addRef();
    }

    // Opens a device for the format; false when none opens.
    bool openDevice(const WAVEFORMATEX& format)
    {
        audio_ = sdlAudio();
        if (!audio_)
            return false;
        SDL_AudioSpec wanted;
        std::memset(&wanted, 0, sizeof wanted);
        wanted.freq = static_cast<int>(format.nSamplesPerSec);
        wanted.format = AUDIO_S16SYS;
        wanted.channels = static_cast<Uint8>(format.nChannels);
        wanted.samples = 1024;
        wanted.callback = &Buffer::deviceCallback;
        wanted.userdata = this;
        SDL_AudioSpec obtained;
        device_ = audio_->openAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        return device_ != 0;
    }

    void startNullSink()
    {
        sinkThread_ = std::thread([this] { runNullSink(); });
        clockListener_ = addClockListener([this] {
            std::lock_guard<std::mutex> lock(sinkMutex_);
            sinkCondition_.notify_all();
        });
    }

    ULONG AddRef() override { return refs_.addRef(); }
    ULONG Release() override
    {
        const ULONG left = refs_.release();
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT Lock(DWORD offset, DWORD count, void** first, DWORD* firstBytes, void** second, DWORD* secondBytes,
                 DWORD) override
    {
        if (!first || !firstBytes || offset >= bytes_.size() || count > bytes_.size())
            return DSERR_INVALIDPARAM;
        mutex_.lock();
        if (lost_) {
            mutex_.unlock();
            return DSERR_BUFFERLOST;
        }
        const DWORD size = static_cast<DWORD>(bytes_.size());
        const DWORD head = std::min(count, size - offset);
        *first = bytes_.data() + offset;
        *firstBytes = head;
        if (second)
            *second = head < count ? bytes_.data() : nullptr;
        if (secondBytes)
            *secondBytes = count - head;
        return DS_OK;
    }

    HRESULT Unlock(void*, DWORD, void*, DWORD) override
    {
        mutex_.unlock();
        return DS_OK;
    }

    HRESULT Restore() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (lost_) {
            std::fill(bytes_.begin(), bytes_.end(), 0);
            lost_ = false;
        }
        return DS_OK;
    }

    HRESULT Play(DWORD, DWORD, DWORD) override
    {
        {
            // The sink's clock starts before it can see the buffer playing.
            std::lock_guard<std::mutex> sinkLock(sinkMutex_);
            std::lock_guard<std::mutex> lock(mutex_);
            if (lost_)
                return DSERR_BUFFERLOST;
            sinkTime_ = clockSeconds();
            playing_ = true;
            sinkCondition_.notify_all();
        }
        if (device_)
            audio_->pauseAudioDevice(device_, 0);
        return DS_OK;
    }

    HRESULT Stop() override
    {
        if (device_)
            audio_->pauseAudioDevice(device_, 1);
        std::lock_guard<std::mutex> lock(mutex_);
        playing_ = false;
        return DS_OK;
    }

    HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (play)
            *play = cursor_;
        if (write)
            *write = cursor_;
        return DS_OK;
    }

    HRESULT SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions) override
    {
        if (count > 0 && !positions)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(mutex_);
        notifications_.assign(positions, positions + count);
        return DS_OK;
    }

    bool isNullSink() const override { return device_ == 0; }

    void loseForTesting() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lost_ = true;
    }

private:
    ~Buffer() override
    {
        if (device_)
            audio_->closeAudioDevice(device_);
        if (sinkThread_.joinable()) {
            removeClockListener(clockListener_);
            {
                std::lock_guard<std::mutex> lock(sinkMutex_);
                sinkStopping_ = true;
                sinkCondition_.notify_all();
            }
            sinkThread_.join();
        }
    }

    // Under the mutex: the cursor moves on by `count` bytes and the events
    // of the offsets it reaches are set.
    void advance(uint64_t count)
    {
        const uint64_t size = bytes_.size();
        for (const DSBPOSITIONNOTIFY& notification : notifications_) {
            if (reaches(cursor_, count, notification.dwOffset, size))
                SetEvent(notification.hEventNotify);
        }
        cursor_ = static_cast<DWORD>((cursor_ + count) % size);
    }

    static void deviceCallback(void* self, Uint8* out, int length)
    {
        static_cast<Buffer*>(self)->play(out, static_cast<size_t>(length));
    }

    // On the device's thread: the next bytes from the cursor on.
    void play(Uint8* out, size_t length)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!playing_) {
            std::memset(out, 0, length);
            return;
        }
        // A lost buffer plays silence, but its cursor goes on.
        const size_t size = bytes_.size();
        size_t done = 0;
        while (done < length) {
            const size_t piece = std::min(length - done, size - cursor_);
            if (lost_)
                std::memset(out + done, 0, piece);
            else
                std::memcpy(out + done, bytes_.data() + cursor_, piece);
            advance(piece);
            done += piece;
        }
    }

    // The null sink: the cursor moves by the time the clock has moved since
    // the last look, in whole blocks.
    void runNullSink()
    {
        std::unique_lock<std::mutex> sinkLock(sinkMutex_);
        while (!sinkStopping_) {
            sinkCondition_.wait_for(sinkLock, std::chrono::milliseconds(5));
            if (sinkStopping_)
                break;
            const double now = clockSeconds();
            std::lock_guard<std::mutex> lock(mutex_);
            if (!playing_ || bytesPerSecond_ == 0) {
                sinkTime_ = now;
                continue;
            }
            const double elapsed = now - sinkTime_;
            if (!(elapsed > 0))
                continue;
            const uint64_t blocks = static_cast<uint64_t>(elapsed * bytesPerSecond_ / blockAlign_);
            if (blocks == 0)
                continue;
            const uint64_t count = blocks * blockAlign_;
            advance(count);
            sinkTime_ += static_cast<double>(count) / bytesPerSecond_;
        }
    }

    RefCount refs_;
    std::mutex mutex_;
    std::vector<uint8_t> bytes_;
    const DWORD blockAlign_;
    const DWORD bytesPerSecond_;
    DWORD cursor_ = 0;
    bool playing_ = false;
    bool lost_ = false;
    std::vector<DSBPOSITIONNOTIFY> notifications_;
    const SdlAudio* audio_ = nullptr;
    SDL_AudioDeviceID device_ = 0;

    std::mutex sinkMutex_;
    std::condition_variable sinkCondition_;
    std::thread sinkThread_;
    int clockListener_ = 0;
    bool sinkStopping_ = false;
    // The clock when the cursor last moved; guarded by the sink's mutex.
    double sinkTime_ = 0.0;
};

class Device : public SoundDevice {
public:
    explicit Device(SoundOutput output) : output_(output) { refs_.addRef(); }

    ULONG AddRef() override { return refs_.addRef(); }
    ULONG Release() override
    {
        const ULONG left = refs_.release();
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT CreateSoundBuffer(const DSBUFFERDESC* description, SoundBuffer** out) override
    {
        if (!out)
            return DSERR_INVALIDPARAM;
        *out = nullptr;
        if (!description || !description->lpwfxFormat)
            return DSERR_INVALIDPARAM;
        const WAVEFORMATEX& format = *description->lpwfxFormat;
        if (format.wFormatTag != WAVE_FORMAT_PCM || format.wBitsPerSample != 16 || format.nChannels == 0
            || format.nSamplesPerSec == 0 || format.nBlockAlign == 0
            || description->dwBufferBytes < format.nBlockAlign)
            return DSERR_INVALIDPARAM;
        Buffer* buffer = new Buffer(format, description->dwBufferBytes);
        const bool onDevice = output_ == SoundOutput::Automatic && buffer->openDevice(format);
        if (output_ == SoundOutput::Automatic && !onDevice)
            noSoundDevice();
        if (!onDevice)
            buffer->startNullSink();
        *out = buffer;
        return DS_OK;
    }

private:
    ~Device() override {}

    RefCount refs_;
    const SoundOutput output_;
};

} // namespace

HRESULT DirectSoundCreate8(SoundOutput output, SoundDevice** device)
{
    if (!device)
        return DSERR_INVALIDPARAM;
    *device = nullptr;
    if (output == SoundOutput::None)
        return DSERR_NODRIVER;
    *device = new Device(output);
    return DS_OK;
}

} // namespace tesvara::shim
