/*
 * Plays one video with several threads: a demultiplexer opens the stream and fills two packet
 * queues, a decoder turns video packets into at most two waiting pictures, and the sound output
 * pulls samples through fill. The program's thread takes pictures with currentFrame and owns the
 * state; workers report by posting events to it. With a sound output, pictures follow the sound
 * clock, otherwise a wall clock set going by the first picture. Closing only asks the threads to
 * stop, and the player is deleted after the demultiplexer has been joined.
 */
#include "render/MoviePlayerAVC.h"

#include "core/utils/ConfigManager.h"
#include "core/utils/PlatformServices.h"
#include "core/utils/TextUtils.h"
#include "core/utils/ThreadQueue.h"
#include "render/AVHttpStream.h"
#include "render/AVLibrary.h"
#include "render/VideoFrame.h"

#include <boost/bind/bind.hpp>
#include <boost/thread/thread.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tesvara {

namespace {

// How much of the start of the file is read to recognise its format.
const int kProbeBytes = 32768;
// Seconds of queued media wanted before starting may turn into playing.
const double kStartSeconds = 0.1;
// A clock reading above this is reported as position 0.
const double kMaxClock = 1000000.0;

std::atomic<int> livePlayers{0};

// The player the calling demultiplexer thread works for.
thread_local MoviePlayerAVC* currentPlayer = nullptr;

// Opening and closing decoders is not safe on several threads at once.
boost::mutex& codecLock()
{
    // Never deleted, so a thread still closing a decoder during process exit finds a live mutex.
    static boost::mutex* lock = new boost::mutex;
    return *lock;
}

int interruptCallback(void*)
{
    // FFmpeg polls this during blocking input, and a non-zero answer makes it give up. The player
    // comes from the thread-local pointer, so on threads other than a demultiplexer's the answer
    // is 0.
    return MoviePlayerAVC::interruptRequested() ? 1 : 0;
}

// The file is the only input: no playlist or reference opens another.
int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

int maxVideoSide()
{
    return static_cast<int>(ConfigManager::getInstance()->getDouble(L"Video", L"MaxVideoSide",
                                                                    MoviePlayerAVC::kDefaultMaxVideoSide));
}

} // namespace

bool initAvLibraries()
{
    if (!AVLibrary::load())
        return false;
    PacketQueue::flushPacket();
    PacketQueue::endPacket();
    return true;
}

MoviePlayer* MoviePlayerAVC::create(const std::wstring& url)
{
    MoviePlayerAVC* player = new MoviePlayerAVC(url);
    try {
        // The thread may be running before this assignment is complete. That does no harm because
        // finished, which joins through the pointer, is an event on the program's thread and runs
        // after create has returned.
        player->demultiplexer_ = new boost::thread(&MoviePlayerAVC::runDemultiplexer, player);
    } catch (const boost::thread_resource_error&) {
        delete player;
        return nullptr;
    }
    return player;
}

bool MoviePlayerAVC::interruptRequested()
{
    return currentPlayer && currentPlayer->abort_;
}

int MoviePlayerAVC::livePlayersForTesting()
{
    return livePlayers;
}

MoviePlayerAVC::Verdict MoviePlayerAVC::judge(double margin)
{
    // The margin is the number of seconds until the picture is due. 0.02 is not due yet, 0.01 is
    // due because it is less than a sixtieth of a second away, -0.5 is still shown, and -1.5 is
    // late and gets dropped.
    if (margin >= 1.0 / 60.0)
        return notDue;
    return margin >= -1.0 ? due : late;
}

void MoviePlayerAVC::scaleSamples(int16_t* samples, size_t count, float volume)
{
    // Rounds towards zero: -3 at volume 0.5 becomes -1. The volume must not exceed 1, or the
    // product may not fit 16 bits.
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(samples[i] * volume);
}

MoviePlayerAVC::MoviePlayerAVC(const std::wstring& url)
    : url_(url), source_(new AVHttpStream(url)), sound_(kSoundBufferBytes)
{
    ++livePlayers;
}

MoviePlayerAVC::~MoviePlayerAVC()
{
    --livePlayers;
    // Waits for the output's thread, which then no longer calls fill.
    delete audioOutput_;
    // After a run, finished has already joined the thread, so only its handle is left to free.
    delete demultiplexer_;
}

// --- Program's thread ---------------------------------------------------------

void MoviePlayerAVC::close()
{
    // The listeners are removed before they are told, so events still queued for this player no
    // longer reach them.
    Listener* first = listener_;
    Listener* second = secondListener_;
    listener_ = nullptr;
    secondListener_ = nullptr;
    if (first)
        first->closed(this);
    if (second)
        second->closed(this);
    // Raised before the wake-ups, so that each woken thread finds it set when it checks again.
    abort_ = true;
    audioQueue_.abort();
    videoQueue_.abort();
    {
        // Notifying under the mutex closes the gap between the decoder's check of abort_ and its
        // wait; a notification falling in that gap would be lost.
        boost::lock_guard<boost::mutex> lock(mutex_);
        frameSlot_.notify_all();
    }
    // A thread that has already ended posts nothing more.
    if (threadDone_)
        delete this;
}

void MoviePlayerAVC::play()
{
    if (wish_)
        return;
    // Only a paused player changes state at once. While opening or seeking, the wish is just
    // remembered, and opened or seekDone acts on it.
    wish_ = true;
    firstFlag_ = false;
    if (state_ == paused)
        setState(starting);
}

void MoviePlayerAVC::pause()
{
    if (!wish_)
        return;
    wish_ = false;
    firstFlag_ = false;
    if (state_ == starting || state_ == playing) {
        if (audioOutput_)
            audioOutput_->stop();
        // The picture clock stands still until the next picture.
        pictureWall_ = -1.0;
        setState(paused);
    }
}

double MoviePlayerAVC::duration()
{
    return open_ ? duration_.load() : 0.0;
}

double MoviePlayerAVC::position()
{
    if (!open_)
        return 0.0;
    double clock = 0.0;
    if (audioOutput_)
        clock = soundClock();
    else if (hasVideo_)
        clock = pictureClock(currentTimeSeconds());
    return clock > kMaxClock ? 0.0 : clock;
}

void MoviePlayerAVC::seek(double seconds)
{
    {
        // Serial and target change together, so runSeek takes a matching pair. A newer seek
        // replaces a target not yet taken; if the older one is already running, its seekDone
        // carries an old serial and is ignored.
        boost::lock_guard<boost::mutex> lock(mutex_);
        ++seekSerial_;
        seekTarget_ = seconds;
    }
    if (state_ != seeking)
        setState(seeking);
}

double MoviePlayerAVC::bufferProgress()
{
    return source_->bufferProgress();
}

Vec2 MoviePlayerAVC::videoSize()
{
    return Vec2(static_cast<float>(videoWidth_), static_cast<float>(videoHeight_));
}

void MoviePlayerAVC::setVolume(double volume)
{
    // Clamped here because scaleSamples relies on a volume of at most 1.
    volume_ = static_cast<float>(std::min(1.0, std::max(0.0, volume)));
}

double MoviePlayerAVC::pictureClock(double now)
{
    // A negative wall time means that the clock stands still. Otherwise base 5.0 set at wall time
    // 100.0 reads 5.5 at 100.5.
    if (pictureWall_ < 0)
        return pictureBase_;
    return pictureBase_ + (wish_ ? now - pictureWall_ : 0.0);
}

VideoFrame* MoviePlayerAVC::currentFrame()
{
    if (!hasVideo_ || state_ != playing)
        return nullptr;
    const double now = currentTimeSeconds();
    VideoFrame* answer = nullptr;
    bool drainedNow = false;
    {
        boost::lock_guard<boost::mutex> lock(mutex_);
        while (!frames_.empty()) {
            VideoFrame* frame = frames_.front();
            double margin;
            if (audioOutput_) {
                // The added 0.1 holds pictures back against the sound clock: a picture stamped
                // 5.00 has margin 0.1 at clock 5.00 and is not due, but at 5.09 the margin is 0.01
                // and it is shown.
                margin = frame->timeStamp - soundClock() + 0.1;
            } else {
                // The first picture after a start is due at once and sets
                // the clock going.
                if (pictureWall_ < 0) {
                    pictureBase_ = frame->timeStamp;
                    pictureWall_ = now;
                }
                margin = frame->timeStamp - pictureClock(now);
            }
            const Verdict verdict = judge(margin);
            if (verdict == notDue)
                break;
            // The decoder sleeps only while two pictures wait, so taking one from a full queue is
            // the moment to wake it.
            if (frames_.size() == 2)
                frameSlot_.notify_all();
            frames_.pop_front();
            // A due picture leaves with the queue's reference, which the caller must release. A
            // late one is released here and the next is tried.
            if (verdict == due) {
                lastPictureTime_ = frame->timeStamp;
                answer = frame;
                break;
            }
            frame->release();
        }
        // An empty queue alone may just mean a slow decoder, so the decoder must also have
        // drained. endedTold_ keeps later calls from reporting the same end again.
        drainedNow = frames_.empty() && videoDrained_ && !audioOutput_ && !endedTold_;
        if (drainedNow)
            endedTold_ = true;
    }
    // Without sound the last picture out ends the playback.
    if (drainedNow)
        post(&MoviePlayerAVC::ended);
    return answer;
}

void MoviePlayerAVC::post(void (MoviePlayerAVC::*event)())
{
    // The event holds a bare pointer, so the player must still exist when it runs. This is why
    // deletion waits for finished, the demultiplexer's last event.
    ThreadQueue::getInstance()->post(boost::bind(event, this));
}

void MoviePlayerAVC::setState(int state)
{
    if (state_ == state)
        return;
    state_ = state;
    tell(&Listener::stateChanged);
}

void MoviePlayerAVC::tell(void (Listener::*call)(MoviePlayer*))
{
    if (listener_)
        (listener_->*call)(this);
    if (secondListener_)
        (secondListener_->*call)(this);
}

void MoviePlayerAVC::opened()
{
    open_ = true;
    // The wish may have changed while the stream was opening, so it decides here. The state
    // changes before the listeners hear that the stream has opened.
    setState(wish_ ? starting : paused);
    tell(&Listener::opened);
}

void MoviePlayerAVC::started()
{
    // The demultiplexer can post this event again before the first one has run, and a pause may
    // come in between; such events find another state and do nothing.
    if (state_ != starting)
        return;
    pictureWall_ = -1.0;
    setState(playing);
    if (audioOutput_) {
        // Renewed before the output starts, so that time spent paused or waiting is not counted as
        // played.
        soundStamp_ = currentTimeSeconds();
        audioOutput_->play();
    }
}

void MoviePlayerAVC::seekDone(int serial)
{
    {
        boost::lock_guard<boost::mutex> lock(mutex_);
        // A newer seek is pending or running, so the state stays seeking until that one reports.
        if (serial != seekSerial_)
            return;
    }
    pictureWall_ = -1.0;
    setState(wish_ ? starting : paused);
}

void MoviePlayerAVC::ended()
{
    tell(&Listener::playbackEnded);
}

void MoviePlayerAVC::failedEvent()
{
    setState(failed);
}

void MoviePlayerAVC::finished()
{
    // The join is short, since this event is the last thing the thread posts. If close came first,
    // the player is deleted here; otherwise threadDone_ leaves the deletion to close.
    demultiplexer_->join();
    if (abort_) {
        delete this;
        return;
    }
    threadDone_ = true;
}

size_t MoviePlayerAVC::queuedFramesForTesting()
{
    boost::lock_guard<boost::mutex> lock(mutex_);
    return frames_.size();
}

bool MoviePlayerAVC::pictureDecoderIdleForTesting()
{
    if (!hasVideo_)
        return true;
    {
        // Idle means blocked: either two pictures are waiting to be taken, or the decoder waits
        // for a packet.
        boost::lock_guard<boost::mutex> lock(mutex_);
        if (frames_.size() >= 2)
            return true;
    }
    return videoQueue_.consumerWaits() || videoQueue_.isAborted();
}

size_t MoviePlayerAVC::pooledFramesForTesting()
{
    boost::lock_guard<boost::mutex> lock(mutex_);
    return pool_ ? pool_->liveCount() + pool_->freeCount() : 0;
}

size_t MoviePlayerAVC::frameAllocationsForTesting()
{
    boost::lock_guard<boost::mutex> lock(mutex_);
    return pool_ ? pool_->allocationCount() : 0;
}

// --- Demultiplexer thread -------------------------------------------------------

void MoviePlayerAVC::runDemultiplexer()
{
    // Set before any input is read, so the interrupt callback can find the player from the first
    // read on.
    currentPlayer = this;
    int result = openStream();
    if (result == 0) {
        post(&MoviePlayerAVC::opened);
        while (!abort_) {
            result = step();
            if (result < 0)
                break;
        }
    }
    if (result < 0)
        post(&MoviePlayerAVC::failedEvent);
    // The components go before the format context, which owns the streams they point to. Closing
    // the video also joins its decoder, which still reads the stream's time base.
    closeComponent(audioStream_);
    closeComponent(videoStream_);
    if (format_)
        av().avformat_close_input(&format_);
    currentPlayer = nullptr;
    post(&MoviePlayerAVC::finished);
}

int MoviePlayerAVC::openStream()
{
    // Here rather than at the start: the first video pays for the load.
    if (!initAvLibraries())
        return -42;
    AVIOContext* io = source_->context();
    if (!io)
        return AVERROR(ENOMEM);
    const std::string url = toUtf8(url_);

    // FFmpeg's probing requires zeroed padding behind the data, hence the larger buffer.
    std::vector<uint8_t> probe(kProbeBytes + AVPROBE_PADDING_SIZE, 0);
    const int read = av().avio_read(io, probe.data(), kProbeBytes);
    // A file shorter than the probe size is no error; reaching the end at once leaves zero bytes
    // to judge.
    if (read < 0 && read != AVERROR_EOF)
        return read;
    AVProbeData data = {};
    data.filename = url.c_str();
    data.buf = probe.data();
    data.buf_size = std::max(read, 0);
    const AVInputFormat* guessed = av().av_probe_input_format(&data, 1);
    if (!guessed)
        return -42;
    // Probing has consumed the start of the file, and the demultiplexer must read it again.
    if (av().avio_seek(io, 0, SEEK_SET) < 0)
        return -5;

    format_ = av().avformat_alloc_context();
    if (!format_)
        return AVERROR(ENOMEM);
    format_->pb = io;
    // The input context belongs to source_, and this flag keeps FFmpeg from closing it together
    // with the format context.
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    format_->interrupt_callback.callback = &interruptCallback;
    format_->io_open = &refuseNestedOpen;
    // On failure FFmpeg frees the context and sets format_ to null, so the cleanup in
    // runDemultiplexer skips it.
    int result = av().avformat_open_input(&format_, url.c_str(), guessed, nullptr);
    if (result < 0)
        return result;
    result = av().avformat_find_stream_info(format_, nullptr);
    if (result < 0)
        return result;
    // FFmpeg counts this duration in microseconds: 90500000 becomes 90.5 seconds.
    if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
        duration_ = format_->duration * 1e-6;

    int audio = -1;
    int video = -1;
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        const AVMediaType type = format_->streams[i]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_AUDIO && audio < 0)
            audio = static_cast<int>(i);
        else if (type == AVMEDIA_TYPE_VIDEO && video < 0)
            video = static_cast<int>(i);
    }
    // Sound that cannot be opened fails the whole open, whereas a picture track that cannot be
    // opened is left out and the sound plays alone.
    if (audio >= 0) {
        result = openComponent(audio);
        if (result < 0)
            return result;
    }
    if (video >= 0)
        openComponent(video);
    if (!audioStream_ && !videoStream_)
        return -22;
    return 0;
}

int MoviePlayerAVC::openComponent(int index)
{
    AVStream* stream = format_->streams[index];
    const AVCodecParameters* parameters = stream->codecpar;
    const bool isVideo = parameters->codec_type == AVMEDIA_TYPE_VIDEO;
    if (isVideo) {
        // Checked before anything is allocated, because the size decides the picture buffers: 1920
        // by 1080 at four bytes a pixel takes 8294400 bytes each.
        const int side = maxVideoSide();
        if (parameters->width <= 0 || parameters->height <= 0 || parameters->width > side
            || parameters->height > side)
            return -22;
    } else if (parameters->sample_rate <= 0 || parameters->ch_layout.nb_channels <= 0) {
        return -22;
    }
    const AVCodec* codec = av().avcodec_find_decoder(parameters->codec_id);
    if (!codec)
        return -42;
    AVCodecContext* context = av().avcodec_alloc_context3(codec);
    if (!context)
        return AVERROR(ENOMEM);
    {
        // Held over the failure path as well, since freeing the context closes the decoder.
        boost::lock_guard<boost::mutex> lock(codecLock());
        int result = av().avcodec_parameters_to_context(context, parameters);
        if (result >= 0) {
            context->opaque = this;
            context->pkt_timebase = stream->time_base;
            // One thread per decoder: the player runs its own.
            context->thread_count = 1;
            result = av().avcodec_open2(context, codec, nullptr);
        }
        if (result < 0) {
            av().avcodec_free_context(&context);
            return -42;
        }
    }

    if (isVideo) {
        // These members are set before the thread starts, because the decoder reads them without a
        // lock.
        videoStream_ = stream;
        videoCodec_ = context;
        videoWidth_ = parameters->width;
        videoHeight_ = parameters->height;
        {
            boost::lock_guard<boost::mutex> lock(mutex_);
            pool_.reset(new VideoFramePool(static_cast<size_t>(parameters->width) * parameters->height * 4, 2));
        }
        videoDrained_ = false;
        hasVideo_ = true;
        try {
            videoDecoder_ = new boost::thread(&MoviePlayerAVC::runVideoDecoder, this);
        } catch (const boost::thread_resource_error&) {
            // closeComponent undoes the setup and, taking the member by reference, sets
            // videoStream_ back to null. No thread was stored, so it has none to join.
            hasVideo_ = false;
            closeComponent(videoStream_);
            return -12;
        }
    } else {
        audioStream_ = stream;
        audioCodec_ = context;
        sampleRate_ = parameters->sample_rate;
        // More than two channels are mixed down by the resampler, so six channels are played as
        // two.
        outputChannels_ = std::min(parameters->ch_layout.nb_channels, 2);
        {
            boost::lock_guard<boost::mutex> sound(soundMutex_);
            soundOpen_ = true;
        }
        // A null output is not an error: step then discards sound packets, and pictures run on the
        // wall clock.
        audioOutput_ = AudioStream::create(0, static_cast<float>(sampleRate_), outputChannels_);
        if (audioOutput_)
            audioOutput_->setListener(this);
    }
    return 0;
}

void MoviePlayerAVC::closeComponent(AVStream*& stream)
{
    if (!stream)
        return;
    if (stream == videoStream_) {
        // The decoder may be waiting for a packet or for a free picture slot, so both waits are
        // ended before the join. Only after the join may the scaler, the pool and the codec it
        // uses be freed.
        videoQueue_.abort();
        {
            boost::lock_guard<boost::mutex> lock(mutex_);
            frameSlot_.notify_all();
        }
        if (videoDecoder_) {
            videoDecoder_->join();
            delete videoDecoder_;
            videoDecoder_ = nullptr;
        }
        videoQueue_.flush();
        hasVideo_ = false;
        {
            boost::lock_guard<boost::mutex> lock(mutex_);
            // Queued pictures are released before the pool they came from is dropped.
            clearFrameQueue();
            pool_.reset();
        }
        av().sws_freeContext(scaler_);
        scaler_ = nullptr;
        boost::lock_guard<boost::mutex> lock(codecLock());
        av().avcodec_free_context(&videoCodec_);
    } else {
        audioQueue_.abort();
        // The output stays until the player goes, since the program's thread
        // starts and stops it; from here on it plays silence.
        boost::lock_guard<boost::mutex> sound(soundMutex_);
        // fill holds the same mutex for its whole run, so no decoding is in progress here, and
        // later calls see the flag and touch none of what is freed below. The mutexes are taken in
        // the order soundMutex_, then codecLock.
        soundOpen_ = false;
        audioQueue_.flush();
        av().av_frame_free(&audioFrame_);
        av().swr_free(&resampler_);
        boost::lock_guard<boost::mutex> lock(codecLock());
        av().avcodec_free_context(&audioCodec_);
    }
    // Clears the caller's member, so a second close of the same component returns at once.
    stream = nullptr;
}

double MoviePlayerAVC::bufferedDuration()
{
    // Spans are in time base units: 9000 at 1/90000 is 0.1 seconds, just enough to start. With a
    // sound output only the sound queue counts.
    if (audioStream_ && audioOutput_)
        return audioQueue_.span() * av_q2d(audioStream_->time_base);
    if (videoStream_)
        return videoQueue_.span() * av_q2d(videoStream_->time_base);
    return 0.0;
}

void MoviePlayerAVC::putEndSentinels()
{
    // With an output, decodeSound reports the end when it meets this marker. Without one,
    // currentFrame does so after the last picture, or it is reported below if there is no video
    // either.
    audioQueue_.put(PacketQueue::endPacket());
    if (audioOutput_)
        return;
    // Without sound the picture decoder tells when the last picture is out.
    if (videoStream_)
        videoQueue_.put(PacketQueue::endPacket());
    else
        post(&MoviePlayerAVC::ended);
}

int MoviePlayerAVC::step()
{
    const bool wish = wish_;
    // Passes a change of wish on to the input once, not on every step.
    if (wish != wishSeen_) {
        wishSeen_ = wish;
        if (wish)
            av().av_read_play(format_);
        else
            av().av_read_pause(format_);
    }
    // The end of input counts as enough, or a file shorter than the threshold would never start.
    if (state_ == starting && (bufferedDuration() >= kStartSeconds || inputEnded_)) {
        post(&MoviePlayerAVC::started);
        sleepMilliseconds(10);
    } else if (state_ == seeking) {
        bool pending;
        {
            boost::lock_guard<boost::mutex> lock(mutex_);
            // A target of -1 means that runSeek has already taken it. The state stays seeking
            // until seekDone runs, and reading goes on meanwhile.
            pending = seekTarget_ != -1.0;
        }
        if (pending) {
            const int result = runSeek();
            if (result < 0)
                return result;
        }
    }

    // The thread stays alive at the end instead of returning, so that a later seek can lower these
    // flags and resume reading. The markers are queued once per end.
    if (av().avio_feof(format_->pb) || demuxerEnded_) {
        if (!inputEnded_) {
            inputEnded_ = true;
            putEndSentinels();
        }
        sleepMilliseconds(10);
        return 0;
    }
    // Reading pauses while either queue is at its byte limit, which bounds the memory used when
    // the network is faster than playback.
    if (audioQueue_.byteCount() >= kAudioQueueLimit || videoQueue_.byteCount() >= kVideoQueueLimit) {
        sleepMilliseconds(10);
        return 0;
    }
    AVPacket* packet = av().av_packet_alloc();
    if (!packet)
        return AVERROR(ENOMEM);
    const int result = av().av_read_frame(format_, packet);
    if (result < 0) {
        av().av_packet_free(&packet);
        // An input error is fatal. Other failures count as the end of the file, except EAGAIN,
        // which is simply tried again in the next step.
        if (format_->pb->error < 0)
            return format_->pb->error;
        if (result != AVERROR(EAGAIN))
            demuxerEnded_ = true;
        return 0;
    }
    // A queued packet belongs to its queue, others are freed here. Sound packets without an output
    // must not be queued: nobody would take them, and the full queue would stop all reading.
    if (audioStream_ && packet->stream_index == audioStream_->index && audioOutput_)
        audioQueue_.put(packet);
    else if (videoStream_ && packet->stream_index == videoStream_->index)
        videoQueue_.put(packet);
    else
        av().av_packet_free(&packet);
    return 0;
}

int MoviePlayerAVC::runSeek()
{
    double target;
    int serial;
    {
        boost::lock_guard<boost::mutex> lock(mutex_);
        target = seekTarget_;
        serial = seekSerial_;
        seekTarget_ = -1.0;
    }
    const int index = av().av_find_default_stream_index(format_);
    if (index < 0)
        return -22;
    AVStream* stream = format_->streams[index];
    // Seeking works from the stream's index; without entries the error ends playback as failed.
    const int entries = av().avformat_index_get_entries_count(stream);
    if (entries <= 0)
        return -22;
    const double base = av_q2d(stream->time_base);
    const AVIndexEntry* first = av().avformat_index_get_entry(stream, 0);
    const AVIndexEntry* last = av().avformat_index_get_entry(stream, entries - 1);
    // Formats that cannot seek by byte position seek to the entries' times.
    const bool byBytes = !(format_->iformat->flags & AVFMT_NO_BYTE_SEEK);
    int result;
    // Targets outside the index go to its first or last entry.
    if (target <= first->timestamp * base) {
        result = byBytes ? av().av_seek_frame(format_, index, 0, AVSEEK_FLAG_BYTE)
                         : av().av_seek_frame(format_, index, first->timestamp, AVSEEK_FLAG_BACKWARD);
    } else if (target >= last->timestamp * base) {
        result = byBytes ? av().av_seek_frame(format_, index, last->pos, AVSEEK_FLAG_BYTE)
                         : av().av_seek_frame(format_, index, last->timestamp, AVSEEK_FLAG_BACKWARD);
    } else {
        double now = 0.0;
        if (audioOutput_)
            now = soundClock();
        else if (hasVideo_)
            now = lastPictureTime_;
        // A target of 12.5 seconds at time base 1/1000 becomes 12500. Going back, the flag asks
        // for a key frame at or before the target; going forward, one at or after it, so a short
        // skip ahead does not land behind the current place.
        result = av().av_seek_frame(format_, index, static_cast<int64_t>(target / base),
                               now > target ? AVSEEK_FLAG_BACKWARD : 0);
    }
    if (result < 0)
        return result;
    // Old packets go first, then the marker, so each decoder resets itself before it sees a packet
    // from the new place.
    if (audioStream_) {
        audioQueue_.flush();
        audioQueue_.put(PacketQueue::flushPacket());
    }
    if (videoStream_) {
        videoQueue_.flush();
        videoQueue_.put(PacketQueue::flushPacket());
        boost::lock_guard<boost::mutex> lock(mutex_);
        // Drops pictures from before the seek; the notification wakes a decoder that was waiting
        // for a slot.
        clearFrameQueue();
        frameSlot_.notify_all();
    }
    // The input is read again from there on.
    inputEnded_ = false;
    demuxerEnded_ = false;
    ThreadQueue::getInstance()->post(boost::bind(&MoviePlayerAVC::seekDone, this, serial));
    return 0;
}

// --- Video decoding thread --------------------------------------------------------

bool MoviePlayerAVC::waitForFrameSlot()
{
    boost::unique_lock<boost::mutex> lock(mutex_);
    // Checked in a loop because a wait can end without a free slot. An abort ends it too and makes
    // the answer false.
    while (frames_.size() >= 2 && !abort_ && !videoQueue_.isAborted())
        frameSlot_.wait(lock);
    return !abort_ && !videoQueue_.isAborted();
}

void MoviePlayerAVC::runVideoDecoder()
{
    AVFrame* picture = av().av_frame_alloc();
    if (!picture)
        return;
    for (;;) {
        // Room is secured before a packet is taken, so the first picture decoded from it has a
        // place.
        if (!waitForFrameSlot())
            break;
        AVPacket* packet = nullptr;
        if (videoQueue_.get(&packet, true) <= 0)
            break;
        // The markers are shared packets recognised by address, so these branches must not free
        // them.
        if (packet == PacketQueue::flushPacket()) {
            av().avcodec_flush_buffers(videoCodec_);
            videoDrained_ = false;
            // runSeek has emptied the queue already, but a picture being converted at that moment
            // may have been added since.
            boost::lock_guard<boost::mutex> lock(mutex_);
            clearFrameQueue();
            endedTold_ = false;
            continue;
        }
        if (packet == PacketQueue::endPacket()) {
            // A null packet makes the decoder give out the pictures it still holds back.
            if (av().avcodec_send_packet(videoCodec_, nullptr) >= 0)
                receivePictures(picture);
            // Raised after the last picture is queued, so currentFrame does not report the end too
            // early.
            videoDrained_ = true;
            continue;
        }
        if (av().avcodec_send_packet(videoCodec_, packet) >= 0)
            receivePictures(picture);
        av().av_packet_free(&packet);
    }
    av().av_frame_free(&picture);
}

void MoviePlayerAVC::receivePictures(AVFrame* picture)
{
    // One packet may yield no picture or several. Waiting after each keeps the queue at two.
    while (av().avcodec_receive_frame(videoCodec_, picture) >= 0) {
        handOver(picture);
        av().av_frame_unref(picture);
        if (!waitForFrameSlot())
            return;
    }
}

void MoviePlayerAVC::handOver(AVFrame* picture)
{
    const double base = av_q2d(videoStream_->time_base);
    // Used when the picture has no time stamp: the clock then holds the previous picture's time
    // plus its duration.
    double time = decodeClock_;
    const int64_t stamp = picture->best_effort_timestamp;
    if (stamp != AV_NOPTS_VALUE && stamp != -1) {
        time = stamp * base;
        decodeClock_ = time;
    }
    const int width = videoWidth_;
    const int height = videoHeight_;
    // Each picture is converted from its own size to the size found at open.
    scaler_ = av().sws_getCachedContext(scaler_, picture->width, picture->height,
                                   static_cast<AVPixelFormat>(picture->format), width, height, AV_PIX_FMT_BGRA,
                                   SWS_POINT, nullptr, nullptr, nullptr);
    double frameDuration = 0.04;
    const AVRational rate = videoStream_->avg_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        frameDuration = av_q2d(av_inv_q(rate));
    // At 25 frames a second this adds 0.04 seconds, or 0.06 when repeat_pict is 1. It comes before
    // the check below, so a picture that is skipped still takes up its time.
    decodeClock_ += frameDuration + frameDuration * 0.5 * picture->repeat_pict;
    if (!scaler_ || picture->width <= 0 || picture->height <= 0)
        return;
    VideoFrame* frame;
    {
        // The lock covers taking a buffer and, later, queueing it, but not the conversion, which
        // would hold up currentFrame.
        boost::lock_guard<boost::mutex> lock(mutex_);
        if (!pool_)
            return;
        frame = pool_->acquire();
    }
    uint8_t* target[4] = {reinterpret_cast<uint8_t*>(frame->pixels), nullptr, nullptr, nullptr};
    int lines[4] = {width * 4, 0, 0, 0};
    av().sws_scale(scaler_, picture->data, picture->linesize, 0, picture->height, target, lines);
    ++picturesConverted_;
    frame->timeStamp = time;
    boost::lock_guard<boost::mutex> lock(mutex_);
    frames_.push_back(frame);
}

void MoviePlayerAVC::clearFrameQueue()
{
    // The caller must hold mutex_.
    for (VideoFrame* frame : frames_)
        frame->release();
    frames_.clear();
}

// --- Sound output's thread ----------------------------------------------------------

double MoviePlayerAVC::soundClock()
{
    const double stamp = soundStamp_;
    const double base = soundBase_;
    // A stamp of 0 means that no sound has been timed yet. Otherwise base 12.0 stamped at 100.0
    // reads 12.25 at 100.25.
    return stamp == 0.0 ? base : base + (currentTimeSeconds() - stamp);
}

void MoviePlayerAVC::fill(AudioStream*, uint8_t* bytes, size_t count)
{
    size_t done = 0;
    boost::lock_guard<boost::mutex> lock(soundMutex_);
    if (soundOpen_ && state_ == playing) {
        while (done < count) {
            if (soundPending_ == 0) {
                // Taken before decoding, when the decode clock still marks the end of the previous
                // block, which is where the new one begins.
                soundBase_ = soundDecodeClock_.load();
                soundStamp_ = currentTimeSeconds();
                const int decoded = decodeSound();
                if (decoded <= 0)
                    break;
                soundPending_ = static_cast<size_t>(decoded);
                soundNext_ = 0;
            }
            // Whole samples only: the block and the decoded sound both hold
            // an even count of bytes.
            const size_t take = std::min(count - done, soundPending_) & ~static_cast<size_t>(1);
            // A single odd byte left over would otherwise keep the loop running without progress.
            if (take == 0)
                break;
            std::memcpy(bytes + done, sound_.data() + soundNext_, take);
            const float volume = volume_;
            if (volume < 1.0f)
                scaleSamples(reinterpret_cast<int16_t*>(bytes + done), take / 2, volume);
            done += take;
            soundNext_ += take;
            soundPending_ -= take;
        }
    }
    // Whatever could not be decoded in time is silence, so the output gets a full block.
    if (done < count)
        std::memset(bytes + done, 0, count - done);
}

int MoviePlayerAVC::decodeSound()
{
    if (!audioFrame_) {
        audioFrame_ = av().av_frame_alloc();
        if (!audioFrame_)
            return -1;
    }
    const int bytesPerSample = 2 * outputChannels_;
    // Counted in samples per channel, the unit the resampler expects; a stereo sample takes four
    // bytes.
    const int capacity = kSoundBufferBytes / bytesPerSample;
    uint8_t* out[1] = {sound_.data()};
    for (;;) {
        // Sound converted earlier that did not fit comes first.
        if (resampler_ && av().swr_get_out_samples(resampler_, 0) > 0) {
            const int samples = av().swr_convert(resampler_, out, capacity, nullptr, 0);
            if (samples > 0) {
                const int size = samples * bytesPerSample;
                // Moves the clock to the end of this block: 4800 stereo samples at 48000 a second
                // are 19200 bytes, or 0.1 seconds.
                soundDecodeClock_ = soundDecodeClock_ + static_cast<double>(size) / (bytesPerSample * sampleRate_);
                return size;
            }
        }
        const int received = av().avcodec_receive_frame(audioCodec_, audioFrame_);
        if (received >= 0) {
            // Built from the first decoded frame, whose actual format, layout and rate are known
            // only now.
            if (!resampler_) {
                AVChannelLayout layout;
                av().av_channel_layout_default(&layout, outputChannels_);
                int result = av().swr_alloc_set_opts2(&resampler_, &layout, AV_SAMPLE_FMT_S16, sampleRate_,
                                                 &audioFrame_->ch_layout,
                                                 static_cast<AVSampleFormat>(audioFrame_->format),
                                                 audioFrame_->sample_rate, 0, nullptr);
                av().av_channel_layout_uninit(&layout);
                if (result < 0 || av().swr_init(resampler_) < 0) {
                    av().swr_free(&resampler_);
                    av().av_frame_unref(audioFrame_);
                    return -1;
                }
            }
            // The frame's own time replaces the running sum, so small errors do not add up.
            if (audioFrame_->best_effort_timestamp != AV_NOPTS_VALUE)
                soundDecodeClock_ = audioFrame_->best_effort_timestamp * av_q2d(audioStream_->time_base);
            const int samples = av().swr_convert(resampler_, out, capacity,
                                            const_cast<const uint8_t**>(audioFrame_->extended_data),
                                            audioFrame_->nb_samples);
            av().av_frame_unref(audioFrame_);
            if (samples > 0) {
                const int size = samples * bytesPerSample;
                soundDecodeClock_ = soundDecodeClock_ + static_cast<double>(size) / (bytesPerSample * sampleRate_);
                return size;
            }
            continue;
        }
        if (received != AVERROR(EAGAIN) && received != AVERROR_EOF)
            return -1;
        AVPacket* packet = nullptr;
        // Does not wait for a packet: this is the sound output's thread, and an empty queue should
        // give silence, not a stall.
        if (audioQueue_.get(&packet, false) <= 0)
            return -1;
        if (packet == PacketQueue::flushPacket()) {
            av().avcodec_flush_buffers(audioCodec_);
            // Drops sound from before the seek still held in the resampler; the next frame builds
            // a new one.
            av().swr_free(&resampler_);
            continue;
        }
        if (packet == PacketQueue::endPacket()) {
            post(&MoviePlayerAVC::ended);
            return -1;
        }
        if (packet->pts != AV_NOPTS_VALUE)
            soundDecodeClock_ = packet->pts * av_q2d(audioStream_->time_base);
        av().avcodec_send_packet(audioCodec_, packet);
        av().av_packet_free(&packet);
    }
}

} // namespace tesvara
