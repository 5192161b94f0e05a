#include "render/Window.h"

#include "core/utils/PlatformServices.h"
#include "core/utils/Storage.h"
#include "core/utils/TextUtils.h"
#include "render/Bitmap.h"
#include "render/BitmapSlice.h"
#include "render/BitmapTexture.h"
#include "render/Layer.h"

#include <algorithm>

namespace tesvara {

namespace {

// A layer whose accumulated alpha is below one step of an 8-bit channel is
// not drawn, and neither are its children.
const float minimumDrawAlpha = 0.003921569f;

// The longest time step a frame reports, so that animations jump at most one
// second after a pause.
const double maximumTimeStep = 1.0;

int effectsLevelFromPreferences()
{
    Storage* storage = Storage::getInstance();
    std::wstring mode;
    if (!storage->getValue(L"Prefs", L"LocalConfig", L"EffectsMode", mode)) {
        storage->setValue(L"Prefs", L"LocalConfig", L"EffectsMode", L"auto");
        return Window::effectsUndecided;
    }
    if (equalsIgnoreCase(mode, L"all"))
        return Window::effectsAll;
    if (equalsIgnoreCase(mode, L"none"))
        return Window::effectsNone;
    return Window::effectsUndecided;
}

} // namespace

Window::Window()
{
    matrixStack_.reserve(8);
    matrixStack_.push_back(Matrix4::identity);
    effectsLevel_ = effectsLevelFromPreferences();
}

Window::~Window()
{
    resting_ = false;
    detachRoot();
    requestRedraw();
    root_ = nullptr;
    keyTarget_ = nullptr;
    // The back end has released its textures before its drawing context went
    // away. Any left over are deleted without it, so that no bitmap keeps a
    // texture of a window that is gone.
    const std::set<Bitmap*> remaining = textures_;
    for (Bitmap* bitmap : remaining) {
        BitmapTexture* texture = bitmap->texture();
        bitmap->setTexture(nullptr);
        if (texture) {
            texture->window = nullptr;
            delete texture;
        }
    }
    textures_.clear();
}

void Window::drawRenderBuffer(const Quad&, RenderBuffer*) {}

bool Window::supportsProgramProfile(const GpuProgramDefinition&)
{
    return false;
}

GpuProgram* Window::createGpuProgram(const GpuProgramDefinition&)
{
    return nullptr;
}

RenderBuffer* Window::createRenderBuffer(int, int, bool)
{
    return nullptr;
}

void Window::drawRect2D(float, float, float, float) {}

// --- Scene ---------------------------------------------------------------------

void Window::detachRoot()
{
    // A window is destroyed by a deferred job, when the next window may
    // already hold the same root: only a root still attached here is detached.
    if (root_ && root_->window == this)
        root_->setWindow(nullptr);
}

void Window::setRootLayer(Layer* layer)
{
    requestUpdate();
    if (layer == root_)
        return;
    detachRoot();
    root_ = layer;
    if (layer)
        layer->setWindow(this);
    keyTarget_ = layer;
    requestRedraw();
}

void Window::forgetLayer(Layer* layer)
{
    if (hoverLayer_ == layer)
        hoverLayer_ = nullptr;
    if (captureLayer_ == layer)
        captureLayer_ = nullptr;
    if (focusLayer_ == layer)
        focusLayer_ = nullptr; // without resignFocus
    // A root that leaves (taken by the next window, or destroyed) is no
    // longer this window's to draw or to detach.
    if (root_ == layer)
        root_ = nullptr;
    if (keyTarget_ == layer)
        keyTarget_ = nullptr;
}

void Window::setFocusLayer(Layer* layer)
{
    requestUpdate();
    if (layer == focusLayer_)
        return;
    if (layer && !layer->acceptsFocus())
        return;
    if (focusLayer_ && !focusLayer_->resignFocus())
        return;
    focusLayer_ = nullptr;
    if (layer && layer->becomeFocus())
        focusLayer_ = layer;
}

// --- Coordinates -----------------------------------------------------------------

void Window::setViewport(int width, int height)
{
    requestUpdate();
    // A minimised window reports an empty client area; keep the last
    // projection rather than divide by zero.
    if (width <= 0 || height <= 0)
        return;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    aspect_ = w / h;
    const float d = 0.001f / aspect_;
    projection_ = Matrix4::frustum(-0.001f, 0.001f, d, -d, 0.001f, 100.0f);
    worldRect_ = Rect(-1.0f, -h / w, 2.0f, 2.0f * h / w);
    pixelsPerUnit_ = w / 2.0f;
    if (root_)
        root_->setNeedsLayout();
}

Matrix4 Window::viewMatrix() const
{
    Matrix4 matrix = projection_;
    matrix.scale(1.0f, -1.0f / aspect_, 1.0f);
    return matrix;
}

Vec2 Window::pixelsToWorld(float px, float py) const
{
    // pixelsPerUnit is w/2 and worldRect.height is 2h/w.
    const float halfHeight = worldRect_.height * pixelsPerUnit_ / 2.0f;
    return Vec2(px / pixelsPerUnit_ - 1.0f, (py - halfHeight) / pixelsPerUnit_);
}

Vec2 Window::worldToPixels(float x, float y) const
{
    return Vec2((x + 1.0f) * pixelsPerUnit_, (y + worldRect_.height / 2.0f) * pixelsPerUnit_);
}

// --- Input -------------------------------------------------------------------------

void Window::mouseButton(int button, bool pressed, int clickCount, int modifiers)
{
    requestUpdate();
    if (button < 0 || button > 2)
        return;
    buttons_[button] = pressed;
    if (!root_)
        return;

    LayerEvent event;
    event.kind = LayerEvent::mouseButton;
    event.modifiers = modifiers;
    event.button = button;
    event.pressed = pressed;
    event.clickCount = clickCount;
    event.position = mousePosition_;

    if (pressed) {
        if (captureLayer_)
            return;
        pressPosition_ = mousePosition_;
        for (Layer* layer = root_->hitTest(mousePosition_, viewMatrix()); layer;
             layer = layer->parent) {
            if (layer->mouseDown(event)) {
                captureLayer_ = layer;
                capturedButton_ = button;
                return;
            }
        }
        return;
    }

    if (!captureLayer_ || button != capturedButton_)
        return;
    event.dragDelta = Vec2(mousePosition_.x - pressPosition_.x, mousePosition_.y - pressPosition_.y);
    captureLayer_->mouseUp(event);
    captureLayer_ = nullptr;
}

void Window::mouseMove(float x, float y, int modifiers)
{
    requestUpdate();
    mouseMotion_.x += x - mousePosition_.x;
    mouseMotion_.y += y - mousePosition_.y;
    mousePosition_ = Vec2(x, y);
    if (!captureLayer_)
        return;
    LayerEvent event;
    event.kind = LayerEvent::mouseDrag;
    event.modifiers = modifiers;
    event.position = mousePosition_;
    event.dragDelta = Vec2(x - pressPosition_.x, y - pressPosition_.y);
    captureLayer_->mouseDragged(event);
}

void Window::mouseWheel(float dx, float dy, int modifiers)
{
    requestUpdate();
    wheelMotion_.x += dx;
    wheelMotion_.y += dy;
    if (!root_)
        return;
    LayerEvent event;
    event.kind = LayerEvent::wheel;
    event.modifiers = modifiers;
    event.wheelDelta = Vec2(dx, dy);
    for (Layer* layer = root_->hitTest(mousePosition_, viewMatrix()); layer; layer = layer->parent) {
        if (layer->scrollWheel(event))
            return;
    }
}

void Window::keyEvent(uint32_t keyCode, bool pressed, int modifiers)
{
    requestUpdate();
    Layer* receiver = focusLayer_ ? focusLayer_ : keyTarget_;
    if (!receiver)
        return;
    LayerEvent event;
    event.kind = LayerEvent::key;
    event.modifiers = modifiers;
    event.pressed = pressed;
    event.keyCode = keyCode;
    for (Layer* layer = receiver; layer; layer = layer->parent) {
        if (pressed ? layer->keyDown(event) : layer->keyUp(event))
            return;
    }
}

void Window::charEvent(uint32_t character)
{
    requestUpdate();
    Layer* receiver = focusLayer_ ? focusLayer_ : keyTarget_;
    if (!receiver)
        return;
    LayerEvent event;
    event.kind = LayerEvent::character;
    event.keyCode = character;
    receiver->charInput(event);
}

void Window::forgetInput()
{
    hoverLayer_ = nullptr;
    captureLayer_ = nullptr;
    focusLayer_ = nullptr; // without resignFocus
    std::fill(buttons_, buttons_ + 3, 0);
    std::fill(previousButtons_, previousButtons_ + 3, 0);
    mousePosition_ = Vec2();
    pressPosition_ = Vec2();
    mouseMotion_ = Vec2();
    wheelMotion_ = Vec2();
}

void Window::resetInput()
{
    requestUpdate();
    forgetInput();
    lastFrameTime_ = currentTimeSeconds();
    requestRedraw();
}

void Window::clearInput()
{
    // The back end has stopped its timer.
    resting_ = false;
    forgetInput();
}

// --- Frame -------------------------------------------------------------------------

void Window::renderFrame()
{
    if (!root_)
        return;
    const double now = currentTimeSeconds();
    if (resting_) {
        // A paint while resting: the ticks would have gone on until now.
        lastFrameTime_ = std::max(lastFrameTime_, now - restStep_);
        resting_ = false;
        restEnded();
    }
    timeStep_ = std::min(now - lastFrameTime_, maximumTimeStep);
    lastFrameTime_ = now;

    // Whatever asks for an update from here on asks for the next pass.
    updateRequested_ = false;
    lastFullPassTime_ = now;
    hoverLayer_ = root_->hitTest(mousePosition_, viewMatrix());
    updateLayer(root_);
    // An update may have taken the root away.
    if (root_)
        root_->layoutIfNeeded();

    lastPassQuiet_ = !(flags_ & redrawRequested);
    if (root_ && (flags_ & redrawRequested)) {
        flags_ &= ~redrawRequested;
        beginFrame();
        drawLayer(root_);
        endFrame();
    }

    mouseMotion_ = Vec2();
    wheelMotion_ = Vec2();
    std::copy(buttons_, buttons_ + 3, previousButtons_);
}

bool Window::isQuiet() const
{
    return lastPassQuiet_ && !updateRequested_ && !(flags_ & redrawRequested) && root_ &&
        !(root_->flags & Layer::needsLayout);
}

bool Window::skipQuietTick()
{
    if (!isQuiet())
        return false;
    const double now = currentTimeSeconds();
    // Now and then a full pass all the same, for state a layer polls without
    // asking for it.
    if (now - lastFullPassTime_ >= quietPassInterval)
        return false;
    // The frame clock goes on, so the next pass's step is one tick as before.
    timeStep_ = std::min(now - lastFrameTime_, maximumTimeStep);
    lastFrameTime_ = now;
    return true;
}

double Window::beginRest(double tickStep)
{
    restStep_ = tickStep;
    resting_ = true;
    return lastFullPassTime_ + quietPassInterval - lastFrameTime_;
}

void Window::endRestForPass()
{
    if (!resting_)
        return;
    resting_ = false;
    // The tick before this one came a step ago (unless nothing has since
    // the rest began).
    lastFrameTime_ = std::max(lastFrameTime_, currentTimeSeconds() - restStep_);
    restEnded();
}

void Window::wake()
{
    resting_ = false;
    // As after a tick now: the next tick's pass steps from here.
    lastFrameTime_ = currentTimeSeconds();
    timeStep_ = restStep_;
    restEnded();
}

void Window::updateLayer(Layer* layer)
{
    if ((layer->flags & Layer::hidden) && !(layer->flags & Layer::needsLayout))
        return;
    layer->update(this);
    if (layer->flags & Layer::needsLayout) {
        layer->layout();
        layer->flags &= ~Layer::needsLayout;
    }
    // By index: an update may add or remove children.
    for (size_t i = 0; i < layer->children.size(); ++i)
        updateLayer(layer->children[i]);
}

void Window::drawLayer(Layer* layer)
{
    if (layer->flags & Layer::hidden)
        return;
    const float savedAlpha = alpha_;
    alpha_ = savedAlpha * layer->alpha;
    if (alpha_ >= minimumDrawAlpha) {
        setAlpha(1.0f);
        Matrix4 matrix = topMatrix();
        layer->applyTransform(matrix);
        pushMatrix(matrix);
        layer->draw(this);
        for (size_t i = 0; i < layer->children.size(); ++i)
            drawLayer(layer->children[i]);
        layer->drawAfterChildren(this);
        popMatrix();
    }
    alpha_ = savedAlpha;
}

// --- Portable drawing ---------------------------------------------------------------

void Window::pushMatrix(const Matrix4& matrix)
{
    matrixStack_.push_back(matrix);
    flags_ &= ~matrixLoaded;
}

void Window::popMatrix()
{
    if (!matrixStack_.empty())
        matrixStack_.pop_back();
    flags_ &= ~matrixLoaded;
}

Matrix4& Window::topMatrix()
{
    if (matrixStack_.empty()) {
        emptyStackTop_.setIdentity();
        return emptyStackTop_;
    }
    return matrixStack_.back();
}

void Window::flushMatrix()
{
    if (flags_ & matrixLoaded)
        return;
    loadMatrix();
    flags_ |= matrixLoaded;
}

void Window::drawSlice3(float x, float y, float w, float h, const BitmapSlice3& slice)
{
    const float c = slice.capSize;
    Quad quads[3];
    if (slice.vertical) {
        quads[0].setCorners(x, y, x + w, y + c, 0.0f);
        quads[1].setCorners(x, y + c, x + w, y + h - c, 0.0f);
        quads[2].setCorners(x, y + h - c, x + w, y + h, 0.0f);
    } else {
        quads[0].setCorners(x, y, x + c, y + h, 0.0f);
        quads[1].setCorners(x + c, y, x + w - c, y + h, 0.0f);
        quads[2].setCorners(x + w - c, y, x + w, y + h, 0.0f);
    }
    for (int i = 0; i < 3; ++i)
        drawBitmap(quads[i], slice.bitmap, slice.pieces[i]);
}

void Window::drawSlice9(float x, float y, float w, float h, const BitmapSlice9& slice)
{
    const float l = slice.left;
    const float t = slice.top;
    const float r = slice.right;
    const float b = slice.bottom;
    const BitmapSlice9::Piece order[9] = {
        BitmapSlice9::TopLeft,  BitmapSlice9::TopRight,  BitmapSlice9::BottomRight,
        BitmapSlice9::BottomLeft, BitmapSlice9::TopEdge, BitmapSlice9::BottomEdge,
        BitmapSlice9::LeftEdge, BitmapSlice9::RightEdge, BitmapSlice9::Centre,
    };
    const float rects[9][4] = {
        {x, y, x + l, y + t},                     // top-left
        {x + w - r, y, x + w, y + t},             // top-right
        {x + w - r, y + h - b, x + w, y + h},     // bottom-right
        {x, y + h - b, x + l, y + h},             // bottom-left
        {x + l, y, x + w - r, y + t},             // top edge
        {x + l, y + h - b, x + w - r, y + h},     // bottom edge
        {x, y + t, x + l, y + h - b},             // left edge
        {x + w - r, y + t, x + w, y + h - b},     // right edge
        {x + l, y + t, x + w - r, y + h - b},     // centre
    };
    for (int i = 0; i < 9; ++i) {
        Quad quad;
        quad.setCorners(rects[i][0], rects[i][1], rects[i][2], rects[i][3], 0.0f);
        drawBitmap(quad, slice.bitmap, slice.pieces[order[i]]);
    }
}

void Window::drawSliceAt(float x, float y, const BitmapSlice& slice)
{
    if (!slice.bitmap)
        return;
    drawBitmap(Quad::fromRect(Rect(x, y, slice.width, slice.height), 0.0f), slice.bitmap,
               slice.corners);
}

void Window::drawSliceQuad(const Quad& quad, const BitmapSlice& slice)
{
    if (!slice.bitmap)
        return;
    drawBitmap(quad, slice.bitmap, slice.corners);
}

void Window::strokeRect(float x, float y, float w, float h)
{
    drawQuad(Quad::fromRect(Rect(x, y, 1.0f, h), 0.0f));
    drawQuad(Quad::fromRect(Rect(x + w - 1.0f, y, 1.0f, h), 0.0f));
    drawQuad(Quad::fromRect(Rect(x + 1.0f, y, w - 2.0f, 1.0f), 0.0f));
    drawQuad(Quad::fromRect(Rect(x + 1.0f, y + h - 1.0f, w - 2.0f, 1.0f), 0.0f));
}

void Window::drawBitmapAt(float x, float y, const BitmapRef& bitmap)
{
    if (!bitmap)
        return;
    drawBitmap(Quad::fromRect(Rect(x, y, bitmap->width(), bitmap->height()), 0.0f), bitmap);
}

void Window::releaseTextures()
{
    // Each texture's destruction takes its bitmap out of the set.
    const std::set<Bitmap*> bitmaps = textures_;
    for (Bitmap* bitmap : bitmaps) {
        BitmapTexture* texture = bitmap->texture();
        bitmap->setTexture(nullptr);
        delete texture;
    }
}

int Window::gpuEffectsLevel(const std::string& vendor, const std::string& renderer)
{
    if (!startsWith(vendor, "NVIDIA "))
        return effectsNone;
    for (const std::string& word : splitNarrow(renderer, ' ')) {
        if (word == "8800M" || word == "8800" || word == "9800")
            return effectsAll;
    }
    return effectsNone;
}

} // namespace tesvara
