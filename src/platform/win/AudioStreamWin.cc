/*
 * Plays 16-bit PCM by keeping a looping device buffer filled from a listener. create opens the
 * device and the buffer, and the constructor arms the two position events and starts the feeder
 * thread. The first play fills both halves itself; after that feed waits for a crossing and calls
 * fillHalf, so the listener is then called on the feeder thread. play has no effect until a
 * listener is set. The destructor stops playback, ends the thread and only then releases what the
 * thread uses.
 */
#include "platform/win/AudioStreamWin.h"

#include "core/utils/ConfigManager.h"
#include "core/utils/TextUtils.h"
#include "platform/win/WinServices.h"

namespace tesvara {

namespace {

shim::SoundOutput configuredOutput()
{
    const std::wstring value = ConfigManager::getInstance()->get(L"Sound", L"Output", L"auto");
    if (equalsIgnoreCase(value, L"null"))
        return shim::SoundOutput::NullSink;
    if (equalsIgnoreCase(value, L"none"))
        return shim::SoundOutput::None;
    return shim::SoundOutput::Automatic;
}

} // namespace

AudioStream* AudioStream::create(int sampleFormat, float sampleRate, int channels)
{
    return AudioStreamWin::create(sampleFormat, sampleRate, channels);
}

unsigned AudioStreamWin::bufferSizeFor(float sampleRate, int channels)
{
    // Two bytes a sample for a tenth of a second: 22050 Hz mono gives 4410 and then 4412, 44100 Hz
    // stereo gives 17640 and then 17644.
    const unsigned b = static_cast<unsigned>(2.0 * channels * sampleRate * 0.1);
    return b - b % 4 + 4;
}

AudioStreamWin* AudioStreamWin::create(int sampleFormat, float sampleRate, int channels)
{
    // The rate test is negated so that NaN is refused as well. The limits also keep the later
    // casts to WORD and DWORD in range.
    if (sampleFormat != 0 || channels < 1 || channels > 8 || !(sampleRate >= 1.0f && sampleRate <= 384000.0f))
        return nullptr;
    shim::SoundDevice* device = nullptr;
    if (shim::FAILED(shim::DirectSoundCreate8(configuredOutput(), &device)))
        return nullptr;

    shim::WAVEFORMATEX format = {};
    format.wFormatTag = shim::WAVE_FORMAT_PCM;
    format.nChannels = static_cast<shim::WORD>(channels);
    format.nSamplesPerSec = static_cast<shim::DWORD>(sampleRate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<shim::WORD>(2 * channels);
    format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
    format.cbSize = 0;

    const unsigned size = bufferSizeFor(sampleRate, channels);
    shim::DSBUFFERDESC description = {};
    description.dwSize = 36;
    description.dwFlags = shim::DSBCAPS_CTRLPOSITIONNOTIFY;
    description.dwBufferBytes = size;
    description.lpwfxFormat = &format;
    shim::SoundBuffer* buffer = nullptr;
    if (shim::FAILED(device->CreateSoundBuffer(&description, &buffer))) {
        device->Release();
        return nullptr;
    }
    AudioStreamWin* stream = new AudioStreamWin(device, buffer, size);
    // A constructor cannot return failure, so a null feeder_ stands for it, as when an event or
    // the notification positions were refused. The destructor then releases the device and the
    // buffer.
    if (!stream->feeder_) {
        delete stream;
        return nullptr;
    }
    return stream;
}

AudioStreamWin::AudioStreamWin(shim::SoundDevice* device, shim::SoundBuffer* buffer, unsigned size)
    : device_(device), buffer_(buffer), stopEvent_(shim::CreateEventW(true, false)),
      reachedStart_(shim::CreateEventW(false, false)), reachedMiddle_(shim::CreateEventW(false, false)), size_(size)
{
    if (!stopEvent_ || !reachedStart_ || !reachedMiddle_)
        return;
    // Set before the first play, so that no crossing is missed.
    const shim::DSBPOSITIONNOTIFY positions[2] = {{0, reachedStart_}, {size_ / 2, reachedMiddle_}};
    if (shim::SUCCEEDED(buffer_->SetNotificationPositions(2, positions)))
        feeder_ = startAudioThread(&AudioStreamWin::feed, this);
}

AudioStreamWin::~AudioStreamWin()
{
    stop();
    if (feeder_) {
        shim::SetEvent(stopEvent_);
        // The thread uses the buffer and the listener until it ends.
        feeder_->join();
        delete feeder_;
    }
    // The buffer must let go of the event handles before they are closed below.
    buffer_->SetNotificationPositions(0, nullptr);
    for (shim::HANDLE event : {stopEvent_, reachedStart_, reachedMiddle_}) {
        if (event)
            shim::CloseHandle(event);
    }
    buffer_->Release();
    device_->Release();
}

void AudioStreamWin::setListener(Listener* listener)
{
    listener_ = listener;
}

void AudioStreamWin::play()
{
    if (playing_ || !listener_)
        return;
    if (firstPlay_) {
        fillHalf(0);
        fillHalf(1);
        firstPlay_ = false;
    }
    // A failed first try gets one more. If both fail, playing_ stays false, and a later play tries
    // again without refilling the halves.
    if (shim::FAILED(buffer_->Play(0, 0, shim::DSBPLAY_LOOPING)) && shim::FAILED(buffer_->Play(0, 0, shim::DSBPLAY_LOOPING)))
        return;
    playing_ = true;
}

void AudioStreamWin::stop()
{
    if (!playing_)
        return;
    buffer_->Stop();
    playing_ = false;
}

void AudioStreamWin::fillHalf(int half)
{
    const unsigned halfSize = size_ / 2;
    void* first = nullptr;
    void* second = nullptr;
    shim::DWORD firstBytes = 0;
    shim::DWORD secondBytes = 0;
    // Each half lies wholly inside the buffer, so the locked range does not wrap and the second
    // region has nothing to fill.
    shim::HRESULT result = buffer_->Lock(halfSize * half, halfSize, &first, &firstBytes, &second, &secondBytes, 0);
    // A lost buffer has to be restored before it can be locked. If the second lock fails too, this
    // half is skipped.
    if (result == shim::DSERR_BUFFERLOST) {
        buffer_->Restore();
        result = buffer_->Lock(halfSize * half, halfSize, &first, &firstBytes, &second, &secondBytes, 0);
    }
    if (shim::FAILED(result))
        return;
    // Read once, so that the null test and the call use the same listener even if setListener runs
    // in between.
    Listener* listener = listener_;
    if (listener && firstBytes > 0)
        listener->fill(this, static_cast<uint8_t*>(first), firstBytes);
    buffer_->Unlock(first, firstBytes, second, secondBytes);
}

void AudioStreamWin::feed(AudioStreamWin* stream)
{
    // The lowest signalled index wins, so a stop is seen before a crossing that is also pending.
    const shim::HANDLE waits[3] = {stream->stopEvent_, stream->reachedStart_, stream->reachedMiddle_};
    for (;;) {
        const shim::DWORD which = shim::WaitForMultipleObjects(3, waits, shim::INFINITE);
        // At the start the second half has just been played, at the middle
        // the first.
        if (which == shim::WAIT_OBJECT_0 + 1)
            stream->fillHalf(1);
        else if (which == shim::WAIT_OBJECT_0 + 2)
            stream->fillHalf(0);
        else
            return;
    }
}

} // namespace tesvara
