#pragma once

namespace tesvara {

// The usage statistics, in their least form: the values they are given are
// kept until the reporting that sends them exists. Program's thread only.
class Stats {
public:
    // The singleton, made on first use and kept until the process ends.
    static Stats* instance();

    // How the viewer was opened (1 launch button, 2 toolbar button, 3 feed URL).
    void recordLaunch(int method);
    // How the viewer was left (1 close button, 2 Escape, 3 web link, 8 minimise).
    void recordExit(int method);
    // 1 wall, 3 detail view, 4 not running.
    void setMode(int mode) { mode_ = mode; }
    // How the next change between wall and detail view is made.
    void setModeTransitionMethod(int method) { modeTransitionMethod_ = method; }
    // 1: the software rasteriser draws the viewer.
    void setSoftwareRendererStatus(int status);

    int launchCount() const { return launchCount_; }
    int lastLaunchMethod() const { return lastLaunchMethod_; }
    int exitCount() const { return exitCount_; }
    int lastExitMethod() const { return lastExitMethod_; }
    int mode() const { return mode_; }
    int modeTransitionMethod() const { return modeTransitionMethod_; }
    int softwareRendererStatus() const { return softwareRendererStatus_; }

private:
    Stats() {}

    int launchCount_ = 0;
    int lastLaunchMethod_ = 0;
    int exitCount_ = 0;
    int lastExitMethod_ = 0;
    int mode_ = 4;
    int modeTransitionMethod_ = 0;
    int softwareRendererStatus_ = 0;
};

} // namespace tesvara
