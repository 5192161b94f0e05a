#pragma once

#include "render/Geometry.h"

#include <boost/function.hpp>

namespace tesvara {

// The floating launch button over a launchable page element. Program's
// thread only.
class LaunchButton {
public:
    // The one instance, made by the platform on first use.
    static LaunchButton* getInstance();

    typedef boost::function<void()> Callback;

    // Over the element's screen rectangle; `inset` moves it 15 pixels right.
    virtual void show(const Rect& rect, bool inset) = 0;
    virtual void hide() = 0;
    // The pointer is over the button.
    virtual bool isHot() = 0;
    virtual Callback clickCallback() = 0;
    virtual void setClickCallback(const Callback& callback) = 0;

protected:
    virtual ~LaunchButton() {}
};

} // namespace tesvara
