#pragma once

#include "render/Layer2D.h"

namespace tesvara {

// The layer that draws one row of a ListView; the list tells it before each
// drawing whether its row is selected. Program's thread only.
class ListViewCell : public Layer2D {
public:
    ListViewCell() {}
    ~ListViewCell() override {}

    // Nothing by default.
    virtual void setSelected(bool selected) { (void)selected; }
};

} // namespace tesvara
