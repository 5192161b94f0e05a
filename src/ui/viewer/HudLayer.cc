#include "ui/viewer/HudLayer.h"

namespace tesvara {

HudLayer::HudLayer()
{
    shopButton.flags |= hidden;
    addChild(&metadata);
    addChild(&upperBar);
    addChild(&shopButton);
    addChild(&panels);
    addChild(&status);
    addChild(&categoryMenu);
}

void HudLayer::setHudHidden(bool hidden_)
{
    hudHidden_ = hidden_;
}

} // namespace tesvara
