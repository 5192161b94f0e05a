/*
 * Paints a full-window gradient behind the viewer's layers and answers the clicks and keys that
 * reach the root. layout() makes the bitmap that draw() stretches over the window's world rect, so
 * drawing relies on an earlier layout with a window of positive scale. The keyboard focus is kept
 * by the window: mouseDown() clears it and keyDown() moves it on.
 */
#include "ui/viewer/MainLayer.h"

#include "render/Bitmap.h"
#include "render/Matrix4.h"
#include "render/Window.h"
#include "stats/Stats.h"
#include "ui/viewer/UIController.h"

#include <cmath>

namespace tesvara {

namespace {

// Grey levels of the background's first and last rows.
const float kBackgroundTop = 0.11f;
const float kBackgroundBottom = 0.03f;

// Tab with this modifier bit held, as with Control or Alt, moves no focus.
const int kFourthModifier = 16;

} // namespace

MainLayer::MainLayer()
{
    addChild(&content);
    addChild(&hud);
    addChild(&dragPane);
    hud.lowerBar.scroller.setWall(&content.wall);
}

MainLayer::~MainLayer() {}

bool MainLayer::containsPoint(float, float)
{
    return true;
}

void MainLayer::layout()
{
    if (!window || window->pixelsPerUnit() <= 0.0f)
        return;
    // Layout also runs when children change; only a new size needs a new
    // gradient.
    const float width = std::round(window->worldRect().width * window->pixelsPerUnit());
    // Whole pixels allow the exact comparison with the bitmap's size below: a height of 100.4
    // units at 2 pixels per unit gives 201.
    const float height = std::round(window->worldRect().height * window->pixelsPerUnit());
    if (background && background->width() == width && background->height() == height)
        return;
    background = Bitmap::createGreyGradient(width, height, kBackgroundTop, kBackgroundBottom);
}

void MainLayer::draw(Window* window_)
{
    window_->pushMatrix(Matrix4::makeUnitDepthView());
    if (backgroundAlpha < 1.0f) {
        // Black goes down first, so the gradient drawn at reduced alpha darkens towards black
        // instead of mixing with what the window held.
        window_->clear(0.0f, 0.0f, 0.0f, 1.0f);
        window_->setAlpha(backgroundAlpha);
    }
    window_->drawBitmap(Quad::fromRect(window_->worldRect(), 0.0f), background);
    window_->popMatrix();
}

bool MainLayer::mouseDown(LayerEvent&)
{
    if (window)
        window->setFocusLayer(nullptr);
    return true;
}

bool MainLayer::keyDown(LayerEvent& event)
{
    if (event.keyCode == keyEscape) {
        Stats::instance()->recordExit(2);
        UIController::instance()->close();
        return true;
    }
    if (event.keyCode != keyTab)
        return false;
    if (event.modifiers & (modifierControl | modifierAlt | kFourthModifier))
        return true;
    if (!window)
        return true;
    const bool forward = !(event.modifiers & modifierShift);
    // Without a focused layer the search starts at the root with no current layer; without a root
    // either, the focus is set to null.
    Layer* next = window->focusLayer() ? window->focusLayer()->nextFocusable(window->focusLayer(), forward)
                                       : (window->root() ? window->root()->nextFocusable(nullptr, forward)
                                                         : nullptr);
    window->setFocusLayer(next);
    return true;
}

} // namespace tesvara
