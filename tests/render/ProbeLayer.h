/*
 * Gives window tests a layer whose answers are set through public fields and whose slot calls can
 * be read back as text. An event slot first appends to the caller's log and then returns its flag,
 * so the order of calls across layers sharing one log can be compared as strings. The draw slots
 * and update log nothing and run only what a test has set. A helper fits a root layer to the
 * window.
 */
#pragma once

// A layer for window tests: a rectangle in its parent's pixels that writes
// what happens to it into a shared log and answers its slots as configured.

#include "render/Layer2D.h"
#include "render/LayerEvent.h"
#include "render/Window.h"

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace tesvara::test {

class ProbeLayer : public Layer2D {
public:
    ProbeLayer(const std::string& name_, std::vector<std::string>* log_, float x, float y,
               float w, float h)
        : name(name_), log(log_)
    {
        position = Vec3(x, y, 0.0f);
        bounds = Rect(0.0f, 0.0f, w, h);
    }

    std::string name;
    // Not owned and dereferenced by each note, so it must be non-null and outlive the layer's last
    // slot call.
    std::vector<std::string>* log;

    // Answers of the slots.
    bool takesMouse = false;
    bool takesWheel = false;
    bool takesKeys = false;
    bool focusable = false;
    bool resigns = true;
    bool becomes = true;
    bool passThrough = false;
    // Further work of the draw slots and of update.
    std::function<void(Window*)> onDraw;
    std::function<void(Window*)> onDrawAfter;
    std::function<void(Window*)> onUpdate;

    // A layer named "a" logs its layout as "a.layout"; the prefix tells layers apart in a shared
    // log.
    void note(const std::string& text) { log->push_back(name + "." + text); }

    static std::string vec(const Vec2& v)
    {
        // Stream formatting turns (3, 4.5) into "(3,4.5)", where std::to_string would pad to six
        // decimals.
        std::ostringstream out;
        out << '(' << v.x << ',' << v.y << ')';
        return out.str();
    }

    bool ignoresHits() override { return passThrough; }
    bool acceptsFocus() override { return focusable; }
    void update(Window* window_) override
    {
        // Calling an empty std::function throws, hence this test here and in both draw slots.
        if (onUpdate)
            onUpdate(window_);
    }
    void layout() override { note("layout"); }
    void draw(Window* window_) override
    {
        if (onDraw)
            onDraw(window_);
    }
    void drawAfterChildren(Window* window_) override
    {
        if (onDrawAfter)
            onDrawAfter(window_);
    }
    bool mouseDown(LayerEvent& e) override
    {
        // Noted before answering, so a refused press is logged too, for example "down b0 n1 m0".
        note("down b" + std::to_string(e.button) + " n" + std::to_string(e.clickCount) + " m" +
             std::to_string(e.modifiers));
        return takesMouse;
    }
    void mouseDragged(LayerEvent& e) override
    {
        note("drag " + vec(e.dragDelta) + " m" + std::to_string(e.modifiers));
    }
    void mouseUp(LayerEvent& e) override
    {
        note("up b" + std::to_string(e.button) + " n" + std::to_string(e.clickCount) + " " +
             vec(e.dragDelta));
    }
    bool scrollWheel(LayerEvent& e) override
    {
        note("wheel " + vec(e.wheelDelta) + " m" + std::to_string(e.modifiers));
        return takesWheel;
    }
    bool keyDown(LayerEvent& e) override
    {
        note("keyDown " + std::to_string(e.keyCode) + " m" + std::to_string(e.modifiers));
        return takesKeys;
    }
    bool keyUp(LayerEvent& e) override
    {
        note("keyUp " + std::to_string(e.keyCode) + " m" + std::to_string(e.modifiers));
        return takesKeys;
    }
    void charInput(LayerEvent& e) override { note("char " + std::to_string(e.keyCode)); }
    bool becomeFocus() override
    {
        note("becomeFocus");
        return becomes;
    }
    bool resignFocus() override
    {
        note("resignFocus");
        return resigns;
    }
    void attachedToWindow(Window*) override { note("attached"); }
    void detachedFromWindow(Window* next) override
    {
        note(next ? "detached to window" : "detached");
    }
};

// Makes `root` cover a window of width by height pixels with its local
// coordinates in pixels: world point pixelsToWorld(px, py) lies over local
// point (px, py).
inline void coverWindowInPixels(Layer2D& root, int width, int height)
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // For 200 by 100 the scale is 0.01, so the layer spans 2 by 1 world units and starts at (-1,
    // -0.5). Dividing both axes by the width keeps pixels square; the width must not be zero.
    root.position = Vec3(-1.0f, -h / w, -1.0f);
    Matrix4 scale;
    scale.scale(2.0f / w, 2.0f / w, 1.0f);
    root.setTransform(scale);
    root.bounds = Rect(0.0f, 0.0f, w, h);
}

} // namespace tesvara::test
