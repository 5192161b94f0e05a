#pragma once

// A video player for tests: the test sets its state, size and pictures and
// raises its listener's events; it records what the code asks of it.
//
//   FakeMoviePlayer::Install players;        // new video cells get fakes
//   VideoMediaCell cell({L"http://v"});
//   FakeMoviePlayer* player = players.last();
//   player->open(320, 240);                  // opened: the cell is ready

#include "render/MoviePlayer.h"
#include "render/VideoFrame.h"
#include "ui/viewer/VideoMediaCell.h"

#include <string>
#include <vector>

namespace tesvara::test {

class FakeMoviePlayer : public MoviePlayer {
public:
    explicit FakeMoviePlayer(const std::wstring& url_) : url(url_) { all().push_back(this); }

    std::wstring url;
    Listener* listener = nullptr;
    Listener* secondListener = nullptr;
    int playerState = opening;
    bool open_ = false;
    bool playing = false;
    bool closed = false;
    double volumeLevel = 1.0;
    bool firstFlag = false;
    bool secondFlagRaised = true;
    double durationSeconds = 0.0;
    double positionSeconds = 0.0;
    std::vector<double> seeks;
    double progress = 0.0;
    std::vector<double> volumes;
    Vec2 size;
    // Handed out once by the next currentFrame, with its reference.
    VideoFrame* nextFrame = nullptr;

    // As the real player: both listeners are forgotten, then told.
    void close() override
    {
        closed = true;
        Listener* first = listener;
        Listener* second = secondListener;
        listener = nullptr;
        secondListener = nullptr;
        if (first)
            first->closed(this);
        if (second)
            second->closed(this);
    }
    int state() override { return playerState; }
    bool isOpen() override { return open_; }
    bool isPlaying() override { return playing; }
    void play() override { playing = true; }
    void pause() override { playing = false; }
    void raiseFirstFlag() override { firstFlag = true; }
    bool secondFlag() override { return secondFlagRaised; }
    void setSecondFlag(bool) override { secondFlagRaised = true; }
    double duration() override { return durationSeconds; }
    double position() override { return positionSeconds; }
    void seek(double seconds) override { seeks.push_back(seconds); }
    double bufferProgress() override { return progress; }
    Vec2 videoSize() override { return size; }
    VideoFrame* currentFrame() override
    {
        VideoFrame* frame = nextFrame;
        nextFrame = nullptr;
        return frame;
    }
    float volume() override { return static_cast<float>(volumeLevel); }
    void setVolume(double volume) override
    {
        volumeLevel = volume;
        volumes.push_back(volume);
    }
    void setListener(Listener* l) override { listener = l; }
    void setSecondListener(Listener* l) override { secondListener = l; }

    // The first listener, then the second, is told.
    void tell(void (Listener::*event)(MoviePlayer*))
    {
        if (listener)
            (listener->*event)(this);
        if (secondListener)
            (secondListener->*event)(this);
    }
    // The stream opened with a video of that size.
    void open(float width, float height)
    {
        size = Vec2(width, height);
        open_ = true;
        playerState = playing ? 1 : 3;
        tell(&Listener::opened);
    }
    void fail()
    {
        playerState = failed;
        tell(&Listener::stateChanged);
    }
    void changeState(int newState)
    {
        playerState = newState;
        tell(&Listener::stateChanged);
    }
    // The stream played to its end.
    void end() { tell(&Listener::playbackEnded); }
    // A decoded picture of the current size, every pixel `argb`.
    void deliverFrame(uint32_t argb)
    {
        const int count = static_cast<int>(size.x) * static_cast<int>(size.y);
        VideoFrame* frame = new VideoFrame(count);
        for (int i = 0; i < count; ++i)
            frame->pixels[i] = argb;
        if (nextFrame)
            nextFrame->release();
        nextFrame = frame;
    }

    // Players made while an Install lives, oldest first; a player is
    // deleted by the Install, after the code under test has closed it.
    static std::vector<FakeMoviePlayer*>& all()
    {
        static std::vector<FakeMoviePlayer*> players;
        return players;
    }

    class Install {
    public:
        Install()
        {
            previous_ = VideoMediaCell::playerFactory;
            VideoMediaCell::playerFactory = &create;
        }
        ~Install()
        {
            VideoMediaCell::playerFactory = previous_;
            for (FakeMoviePlayer* player : all())
                delete player;
            all().clear();
        }
        FakeMoviePlayer* last() const { return all().empty() ? nullptr : all().back(); }
        size_t count() const { return all().size(); }

    private:
        static MoviePlayer* create(const std::wstring& url) { return new FakeMoviePlayer(url); }
        VideoMediaCell::PlayerFactory previous_;
    };

    ~FakeMoviePlayer() override
    {
        if (nextFrame)
            nextFrame->release();
    }
};

} // namespace tesvara::test
