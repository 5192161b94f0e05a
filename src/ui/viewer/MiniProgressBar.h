#pragma once

#include "render/BitmapSlice.h"

namespace tesvara {

class Window;

// The thin three-part progress bar drawn under a loading wall cell and in
// the detail view: an empty track with a filled part over it.
class MiniProgressBar {
public:
    // Made on first use and kept for the process.
    static MiniProgressBar* instance();

    // The bar along the top of `rect` (its height is the pieces' own), with
    // `progress` (0 to 1) of its width filled. A fill no wider than the two
    // end caps shows nothing.
    void draw(Window* window, const Rect& rect, float progress);

private:
    MiniProgressBar();

    BitmapSlice left_;
    BitmapSlice middle_;
    BitmapSlice right_;
    BitmapSlice leftOn_;
    BitmapSlice middleOn_;
    BitmapSlice rightOn_;
};

} // namespace tesvara
