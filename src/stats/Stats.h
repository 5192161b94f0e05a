#pragma once

namespace tesvara {

// The usage statistics, in the least form the viewer window needs: it keeps
// the values it is given until the reporting that sends them exists.
class Stats {
public:
    // The singleton, made on first use and kept until the process ends.
    static Stats* instance();

    // How the viewer was left (2: the window's close command).
    void recordExit(int method);
    // 1: the software rasteriser draws the viewer.
    void setSoftwareRendererStatus(int status);

    int exitCount() const { return exitCount_; }
    int lastExitMethod() const { return lastExitMethod_; }
    int softwareRendererStatus() const { return softwareRendererStatus_; }

private:
    Stats() {}

    int exitCount_ = 0;
    int lastExitMethod_ = 0;
    int softwareRendererStatus_ = 0;
};

} // namespace tesvara
