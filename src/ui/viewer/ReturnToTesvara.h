#pragma once

#include "render/Geometry.h"

#include <boost/function.hpp>

namespace tesvara {

// The button left on the desktop when the user follows a link out of the
// viewer or minimises it; clicking it runs its callback. Program's thread only.
class ReturnToTesvara {
public:
    // The one instance, made by the platform on first use.
    static ReturnToTesvara* instance();

    typedef boost::function<void()> Callback;

    virtual void showAt(const Rect& rect) = 0;
    virtual void hide() = 0;
    virtual Callback callback() = 0;
    virtual void setCallback(const Callback& callback) = 0;
    virtual void show() = 0;

protected:
    virtual ~ReturnToTesvara() {}
};

} // namespace tesvara
