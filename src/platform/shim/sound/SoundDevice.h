#pragma once

// Sound output of the stand-in layer: a looping buffer of 16-bit PCM with a
// play cursor and notification positions, played by SDL2 when an output
// device opens, else by a null sink whose cursor moves with the system clock
// (the test clock included). Shaped like the facility the audio stream uses:
// a device that makes buffers, buffers that are locked, filled, unlocked,
// played looping and stopped, and events set as the cursor reaches offsets.

#include "platform/shim/base/KernelObject.h"
#include "platform/shim/base/WinTypes.h"

#include <atomic>
#include <memory>

namespace tesvara::shim {

constexpr HRESULT DS_OK = 0;
constexpr HRESULT DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096u);
constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);
constexpr DWORD DSBPLAY_LOOPING = 0x1;
constexpr DWORD DSBCAPS_CTRLPOSITIONNOTIFY = 0x100;
constexpr WORD WAVE_FORMAT_PCM = 1;

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};

struct DSBUFFERDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    const WAVEFORMATEX* lpwfxFormat;
};

struct DSBPOSITIONNOTIFY {
    DWORD dwOffset;
    HANDLE hEventNotify;
};

// Where sound goes: a device when one opens, else the null sink; or always
// the null sink; or nowhere (no device is made).
enum class SoundOutput { Automatic, NullSink, None };

class SoundBuffer {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // The region [offset, offset + bytes) of the buffer, split in two when it
    // wraps. The buffer stays locked until Unlock (on the same thread).
    virtual HRESULT Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second,
                         DWORD* secondBytes, DWORD flags) = 0;
    virtual HRESULT Unlock(void* first, DWORD firstBytes, void* second, DWORD secondBytes) = 0;
    // A lost buffer gets its memory back (zeroed); Lock answers
    // DSERR_BUFFERLOST until then.
    virtual HRESULT Restore() = 0;
    virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
    // The cursor stays where it stopped.
    virtual HRESULT Stop() = 0;
    virtual HRESULT GetCurrentPosition(DWORD* play, DWORD* write) = 0;
    // Each event is set when the cursor reaches its offset; none clears them.
    virtual HRESULT SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions) = 0;

    // Whether the null sink plays this buffer.
    virtual bool isNullSink() const = 0;
    // The buffer loses its memory, as when another program takes the
    // device; its cursor goes on, playing silence, until restored.
    virtual void loseForTesting() = 0;

protected:
    virtual ~SoundBuffer() {}
};

class SoundDevice {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // PCM formats only; needs a format and a size of at least one block.
    virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC* description, SoundBuffer** buffer) = 0;

protected:
    virtual ~SoundDevice() {}
};

// DSERR_NODRIVER when the output is None.
HRESULT DirectSoundCreate8(SoundOutput output, SoundDevice** device);

} // namespace tesvara::shim
