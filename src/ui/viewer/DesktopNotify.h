#pragma once

namespace tesvara {

// The desktop popup that announces new messages while the viewer is not
// shown. Program's thread only.
class DesktopNotify {
public:
    virtual void show() = 0;
    virtual void hide() = 0;

protected:
    ~DesktopNotify() {}
};

} // namespace tesvara
