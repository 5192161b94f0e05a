#pragma once

namespace tesvara {

// The account side menu, in its least form: the view it shows (0 none,
// 2 inbox, 5 people). Program's thread only.
class AccountMenu {
public:
    void showView(int kind) { view_ = kind; }
    int view() const { return view_; }

private:
    int view_ = 0;
};

} // namespace tesvara
