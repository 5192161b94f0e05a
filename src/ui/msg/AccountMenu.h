#pragma once

#include "render/Layer2D.h"

namespace tesvara {

// The account side menu, in its least form: the view it shows (0 none,
// 2 inbox, 5 people), and the parent of the views given it. Program's
// thread only.
class AccountMenu : public Layer2D {
public:
    void showView(int kind) { view_ = kind; }
    int view() const { return view_; }

private:
    int view_ = 0;
};

} // namespace tesvara
