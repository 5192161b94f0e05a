#pragma once

#include "platform/shim/ddraw/DirectDraw.h"
#include "platform/win/WindowPixo.h"

#include <boost/intrusive_ptr.hpp>

namespace tesvara {

// The software back end presented through a DirectDraw flip chain in
// exclusive full-screen mode: draws as WindowPixo does, then copies the frame
// into the back buffer and flips. The chain lives from show to hide; a lost
// surface is restored once per frame. Where no chain could be made at show
// (no DirectDraw, or a display that refuses its surfaces) it presents as
// WindowPixo does.
class WindowPixoDX : public WindowPixo {
public:
    // The cooperative level of the shown window: full screen, exclusive,
    // keeping the FPU's precision.
    static constexpr shim::DWORD exclusiveLevel =
        shim::DDSCL_FULLSCREEN | shim::DDSCL_EXCLUSIVE | shim::DDSCL_FPUPRESERVE;

    explicit WindowPixoDX(const boost::shared_ptr<Screen>& screen);
    // DirectDraw 7 created and initialised; null when either fails.
    static boost::intrusive_ptr<shim::IDirectDraw7> createDirectDraw();
    ~WindowPixoDX() override;

    void show() override;
    void hide() override;
    void endFrame() override;

    // Null without DirectDraw.
    shim::IDirectDraw7* directDraw() const { return directDraw_.get(); }
    // Null while the window is not shown.
    shim::IDirectDrawSurface7* primarySurface() const { return primary_.get(); }
    shim::IDirectDrawSurface7* backBuffer() const { return backBuffer_.get(); }

private:
    // Copies the frame into the back buffer and flips.
    void present();

    boost::intrusive_ptr<shim::IDirectDraw7> directDraw_;
    boost::intrusive_ptr<shim::IDirectDrawSurface7> primary_;
    boost::intrusive_ptr<shim::IDirectDrawSurface7> backBuffer_;
};

} // namespace tesvara
