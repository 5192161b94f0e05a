#pragma once

#include "render/Geometry.h"

namespace tesvara {

// The container of the login and registration panels, as the registration
// panel sees its parent: it switches to the login panel at a point. The
// viewer's panel container implements it. Program's thread only.
class LoginPanelHost {
public:
    // Shows the login panel at the point and hides the registration panel.
    virtual void showLoginPanel(const Vec2& point) = 0;

protected:
    virtual ~LoginPanelHost() {}
};

} // namespace tesvara
