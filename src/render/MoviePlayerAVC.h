#pragma once

#include "render/AudioStream.h"
#include "render/MoviePlayer.h"
#include "render/PacketQueue.h"

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVStream;
struct SwrContext;
struct SwsContext;

namespace boost {
class thread;
}

namespace tesvara {

class AVHttpStream;
class VideoFramePool;

// The video libraries' process-wide set-up, on the first call from any
// thread: they are loaded, nothing of their own logging reaches the output,
// and the sentinel packets exist. False when the libraries are not there
// (AVLibrary::error says why); a player then fails.
bool initAvLibraries();

// A video player over the video libraries. It downloads the file through its
// byte source, demultiplexes it on a thread of its own, decodes pictures on a
// second thread into pooled frames converted to the size found at open, and
// decodes sound on demand for the sound output's thread. Without sound output
// (no device, or no sound in the file) the pictures follow a picture clock
// and the sound is dropped.
//
// Settings: "Video" / "MaxVideoSide" (4096): a larger or empty picture plays
// as sound only; "Video" / "MaxDownloadBytes" (see AVHttpStream).
class MoviePlayerAVC : public MoviePlayer, public AudioStream::Listener {
public:
    typedef MoviePlayer::Listener Listener;

    static const int64_t kAudioQueueLimit = 0x78000;
    static const int64_t kVideoQueueLimit = 0x780000;
    static const int kSoundBufferBytes = 192000;
    static const int kDefaultMaxVideoSide = 4096;

    // Starts the download and the demultiplexer's thread at once.
    static MoviePlayer* create(const std::wstring& url);
    // Whether the calling thread works for a player that is being closed;
    // the byte source's waits and the library's blocking calls ask.
    static bool interruptRequested();

    // What the hand-out does with a picture `margin` seconds ahead of its
    // clock (its time minus the clock, biased as the clock requires).
    enum Verdict { notDue, due, late };
    static Verdict judge(double margin);

    void close() override;
    int state() override { return state_; }
    bool isOpen() override { return open_; }
    bool isPlaying() override { return wish_; }
    void play() override;
    void pause() override;
    void raiseFirstFlag() override { firstFlag_ = true; }
    bool secondFlag() override { return secondFlag_; }
    void setSecondFlag(bool) override { secondFlag_ = true; }
    double duration() override;
    double position() override;
    void seek(double seconds) override;
    double bufferProgress() override;
    Vec2 videoSize() override;
    VideoFrame* currentFrame() override;
    float volume() override { return volume_; }
    void setVolume(double volume) override;
    void setListener(Listener* listener) override { listener_ = listener; }
    void setSecondListener(Listener* listener) override { secondListener_ = listener; }

    // AudioStream::Listener, on the sound output's thread.
    void fill(AudioStream* stream, uint8_t* bytes, size_t count) override;

    // Players not yet deleted, in the whole process.
    static int livePlayersForTesting();
    // The demultiplexer's thread has ended and the program's thread has seen
    // it end.
    bool threadEndedForTesting() const { return threadDone_; }
    bool hasSoundOutputForTesting() const { return audioOutput_ != nullptr; }
    AudioStream* soundOutputForTesting() const { return audioOutput_; }
    size_t queuedFramesForTesting();
    // Frames of the pool in use and free; 0 without a pool.
    size_t pooledFramesForTesting();
    // Picture buffers the pool has allocated; 0 without a pool.
    size_t frameAllocationsForTesting();
    // Pictures decoded and converted so far, whether shown or not.
    long picturesConvertedForTesting() const { return picturesConverted_; }
    // Whether the picture decoder has done all it can with what has been
    // read: it waits for a free slot in the frame queue or for a packet, or
    // there is none. A test clock then moves on without outrunning it.
    bool pictureDecoderIdleForTesting();
    double soundClockForTesting() { return soundClock(); }
    // Scales interleaved 16-bit samples, each product truncated toward 0.
    static void scaleSamples(int16_t* samples, size_t count, float volume);

private:
    explicit MoviePlayerAVC(const std::wstring& url);
    ~MoviePlayerAVC() override;

    // Demultiplexer thread.
    void runDemultiplexer();
    int openStream();
    int openComponent(int index);
    void closeComponent(AVStream*& stream);
    int step();
    int runSeek();
    double bufferedDuration();
    void putEndSentinels();

    // Video decoding thread.
    void runVideoDecoder();
    bool waitForFrameSlot();
    void receivePictures(AVFrame* picture);
    void handOver(AVFrame* picture);
    void clearFrameQueue();

    // Sound output's thread.
    int decodeSound();
    double soundClock();
    double pictureClock(double now);

    // Events, on the program's thread.
    void post(void (MoviePlayerAVC::*event)());
    void opened();
    void started();
    void seekDone(int serial);
    void ended();
    void failedEvent();
    void finished();
    void setState(int state);
    // The first listener, then the second.
    void tell(void (Listener::*call)(MoviePlayer*));

    const std::wstring url_;
    Listener* listener_ = nullptr;
    Listener* secondListener_ = nullptr;
    bool firstFlag_ = false;
    bool secondFlag_ = true;

    // Guards the frame queue and the seek request.
    boost::mutex mutex_;
    boost::condition_variable frameSlot_;
    boost::thread* demultiplexer_ = nullptr;
    boost::thread* videoDecoder_ = nullptr;
    std::atomic<bool> abort_{false};
    // The demultiplexer's thread has ended and its end has been seen.
    bool threadDone_ = false;

    std::unique_ptr<AVHttpStream> source_;
    AVFormatContext* format_ = nullptr;
    AVStream* audioStream_ = nullptr;
    AVStream* videoStream_ = nullptr;
    AVCodecContext* audioCodec_ = nullptr;
    AVCodecContext* videoCodec_ = nullptr;
    std::atomic<bool> hasVideo_{false};

    std::atomic<int> state_{opening};
    std::atomic<bool> open_{false};
    std::atomic<bool> wish_{false};
    bool wishSeen_ = false;
    std::atomic<double> duration_{0.0};
    int seekSerial_ = 0;
    double seekTarget_ = -1.0;

    PacketQueue videoQueue_;
    double decodeClock_ = 0.0;
    std::atomic<int> videoWidth_{0};
    std::atomic<int> videoHeight_{0};
    std::unique_ptr<VideoFramePool> pool_;
    std::deque<VideoFrame*> frames_;
    SwsContext* scaler_ = nullptr;
    // The input has been decoded to its last picture.
    std::atomic<bool> videoDrained_{false};
    std::atomic<long> picturesConverted_{0};
    bool endedTold_ = false;

    // The picture clock: a picture time and the wall time it held at; the
    // wall time is below 0 until the next picture sets it.
    double pictureBase_ = 0.0;
    double pictureWall_ = -1.0;
    // The time of the last picture handed out, for the seek's direction.
    std::atomic<double> lastPictureTime_{0.0};

    PacketQueue audioQueue_;
    // Held while sound is decoded and while the sound decoder goes; guards
    // the decoder, its conversion and the decoded bytes.
    boost::mutex soundMutex_;
    bool soundOpen_ = false;
    AVFrame* audioFrame_ = nullptr;
    SwrContext* resampler_ = nullptr;
    int outputChannels_ = 0;
    int sampleRate_ = 0;
    std::atomic<double> soundDecodeClock_{0.0};
    AudioStream* audioOutput_ = nullptr;
    std::vector<uint8_t> sound_;
    size_t soundPending_ = 0;
    size_t soundNext_ = 0;
    std::atomic<double> soundStamp_{0.0};
    std::atomic<double> soundBase_{0.0};

    std::atomic<float> volume_{1.0f};
    std::atomic<bool> inputEnded_{false};
    bool demuxerEnded_ = false;
};

} // namespace tesvara
