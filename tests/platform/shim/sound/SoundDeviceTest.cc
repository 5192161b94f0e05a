// test-labels: browser-road
// The sound output as it meets the process around it: once sound has
// started, SIGINT and SIGTERM still end the program, and a search for a
// device that finds none says so in one line. Each case runs in a child
// process of its own, as the sound library is set up once a process.
#include "platform/shim/sound/SoundDevice.h"

#include "support/ChildProcess.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using namespace tesvara;
using namespace tesvara::shim;

namespace {

// A tenth of a second of 44.1 kHz stereo.
SoundBuffer* makeBuffer(SoundOutput output)
{
    SoundDevice* device = nullptr;
    if (DirectSoundCreate8(output, &device) != DS_OK)
        return nullptr;
    WAVEFORMATEX format = {WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
    DSBUFFERDESC description = {sizeof(DSBUFFERDESC), DSBCAPS_CTRLPOSITIONNOTIFY, 17640, &format};
    SoundBuffer* buffer = nullptr;
    device->CreateSoundBuffer(&description, &buffer);
    device->Release();
    return buffer;
}

// Plays on the device until its cursor has moved, then signals itself; says
// so on standard output only when it is still alive after that.
int playThenSignal(int number)
{
    SoundBuffer* buffer = makeBuffer(SoundOutput::Automatic);
    if (!buffer || buffer->isNullSink())
        return 3;
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    DWORD play = 0, write = 0;
    // The device takes its first bytes at once; nothing else ends this wait.
    while (buffer->GetCurrentPosition(&play, &write) == DS_OK && play == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::raise(number);
    std::printf("survived\n");
    return 0;
}

} // namespace

TESVARA_CHILD_MAIN(PlayThenSigterm)
{
    return playThenSignal(SIGTERM);
}

TESVARA_CHILD_MAIN(PlayThenSigint)
{
    return playThenSignal(SIGINT);
}

// Standard error goes to the file the parent names; two buffers are made.
TESVARA_CHILD_MAIN(NoDevice)
{
    const int errors = ::open(std::getenv("ERRORS_FILE"), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (errors < 0 || ::dup2(errors, 2) < 0)
        return 3;
    for (int i = 0; i < 2; ++i) {
        SoundBuffer* buffer = makeBuffer(SoundOutput::Automatic);
        if (!buffer || !buffer->isNullSink())
            return 4;
        buffer->Release();
    }
    std::fflush(stderr);
    return 0;
}

TEST(SoundDevice, OnceSoundHasPlayedSigintAndSigtermStillEndTheProgram)
{
    // The library's own silent device: sound really starts, on any machine.
    for (const char* child : {"PlayThenSigterm", "PlayThenSigint"}) {
        std::string output;
        EXPECT_EQ(test::runChild(child, {{"SDL_AUDIODRIVER", "dummy"}}, &output), -1)
            << child << ": the signal did not end the program";
        EXPECT_EQ(output, "") << child;
    }
}

TEST(SoundDevice, WhenNoDeviceOpensOneLineSaysSoAndNothingMore)
{
    // ALSA with an empty configuration knows no device, and its own error
    // lines would go to standard error.
    test::TempDir scratch;
    const std::string configuration = scratch.file("alsa.conf");
    std::fclose(std::fopen(configuration.c_str(), "w"));
    const std::string errors = scratch.file("errors.txt");
    ASSERT_EQ(test::runChild("NoDevice",
                             {{"SDL_AUDIODRIVER", "alsa"}, {"ALSA_CONFIG_PATH", configuration}, {"ERRORS_FILE", errors}}),
              0);
    EXPECT_EQ(scratch.read("errors.txt"), "tesvara: no sound device opens; videos play without sound\n");
}
