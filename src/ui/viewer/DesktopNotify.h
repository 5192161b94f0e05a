#pragma once

namespace tesvara {

// The desktop popup that announces new messages while the viewer is not
// shown. Program's thread only.
class DesktopNotify {
public:
    // The one instance, made by the platform on first use.
    static DesktopNotify* instance();

    virtual void show() = 0;
    virtual void hide() = 0;

protected:
    virtual ~DesktopNotify() {}
};

} // namespace tesvara
