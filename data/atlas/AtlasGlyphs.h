#pragma once

#include "AtlasCanvas.h"

// The icon shapes of the atlas, drawn on a 16 x 16 design grid centred at
// (8, 8); place them with shape::placed. Strokes are about 2 units thick.
namespace tesvara::atlas::glyph {

Shape cross();
Shape minus();
Shape plus();
Shape house();
Shape chevronLeft();
Shape chevronRight();
Shape chevronDown();
Shape chevronUp();
Shape play();
Shape pause();
Shape skipBack();
Shape skipForward();
Shape envelope();
Shape envelopePlus();
Shape pencil();
Shape person();
Shape personPencil();
Shape magnifier();
Shape expand();
Shape shrink();
Shape openExternal();
Shape star();
Shape starOutline();
Shape speaker();
Shape wallGrid();
Shape picture();
Shape brokenPicture();
Shape speechBubble();
Shape share();
Shape power();
Shape compass();
Shape compassNeedle();
Shape check();
Shape warning();
Shape spinner();
Shape rss();
Shape folder();
Shape paperPlane();
Shape cornerArrow();
Shape resizeGrip();
Shape triangleRight();
Shape triangleUp();

} // namespace tesvara::atlas::glyph
