#pragma once

#include "render/Geometry.h"
#include "render/LayerEvent.h"
#include "render/Matrix4.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace tesvara {

class Bitmap;
struct BitmapSlice;
struct BitmapSlice3;
struct BitmapSlice9;
class GpuProgram;
class Layer;
class RenderBuffer;
class Screen;
struct GpuProgramDefinition;

typedef boost::intrusive_ptr<Bitmap> BitmapRef;

// The renderer-independent side of the viewer's window. The platform back
// ends derive from it and implement its drawing operations; the portable part
// holds the root layer, focus, hover and capture, the world coordinates and
// the frame clock, turns platform input into LayerEvents for the scene tree,
// and runs one frame each time the back end paints. Around the drawing
// operations it keeps the state every back end shares: the matrix stack, the
// accumulated alpha, the bitmaps with a texture on this window and the
// effects level. Program's thread only.
//
// World coordinates are the plane at depth 1 in front of the eye, x from -1
// at the left edge to 1 at the right edge, y from -h/w at the top to h/w at
// the bottom.
class Window {
public:
    enum Flag : uint8_t {
        // The top of the matrix stack is loaded in the back end.
        matrixLoaded = 1,
        // Set by requestRedraw, cleared when a frame draws.
        redrawRequested = 2,
    };

    // Blend modes: source factor, destination factor.
    enum BlendMode : int {
        blendReplace = 0,            // one, zero
        blendPremultipliedOver = 1,  // one, one minus source alpha; the initial mode
        blendStraightOver = 2,       // source alpha, one minus source alpha
        blendAdditive = 3,           // one, one
        blendUnderDestination = 4,   // one minus destination alpha, zero
        blendMultiply = 5,           // zero, source colour
    };

    // Effects levels.
    enum EffectsLevel : int {
        effectsUndecided = 0,
        effectsNone = 1,
        effectsAll = 3,
    };

    // --- Scene and input state ------------------------------------------------
    Layer* root() const { return root_; }
    // Receives key and character events when no layer has focus: the root.
    Layer* keyTarget() const { return keyTarget_; }
    void setKeyTarget(Layer* layer) { keyTarget_ = layer; }
    const Matrix4& projection() const { return projection_; }
    const Rect& worldRect() const { return worldRect_; }
    float aspect() const { return aspect_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    double lastFrameTime() const { return lastFrameTime_; }
    // Seconds since the previous frame, at most 1.
    double timeStep() const { return timeStep_; }
    // The layer under the mouse, refreshed every frame.
    Layer* hoverLayer() const { return hoverLayer_; }
    // The layer that accepted the last mouse press, until its release.
    Layer* captureLayer() const { return captureLayer_; }
    // A layer takes or gives up the mouse outside a press (a drag handed on).
    void setCaptureLayer(Layer* layer) { captureLayer_ = layer; }
    Layer* focusLayer() const { return focusLayer_; }
    // Pressed state of the left (0), right (1) and middle (2) buttons now and
    // at the end of the previous frame.
    const uint8_t (&buttons() const)[3] { return buttons_; }
    const uint8_t (&previousButtons() const)[3] { return previousButtons_; }
    const Vec2& mousePosition() const { return mousePosition_; }
    // Mouse position at the last press that reached the scene tree.
    const Vec2& pressPosition() const { return pressPosition_; }
    // Sums of the mouse movement and of the wheel deltas since the last frame.
    const Vec2& mouseMotion() const { return mouseMotion_; }
    const Vec2& wheelMotion() const { return wheelMotion_; }
    int capturedButton() const { return capturedButton_; }
    uint8_t flags() const { return flags_; }
    // A layer leaving this window stops being its hover, capture, focus
    // (without resignFocus), root and key target.
    void forgetLayer(Layer* layer);

    // --- Drawing state --------------------------------------------------------
    // The top is the transform of the layer being drawn.
    const std::vector<Matrix4>& matrixStack() const { return matrixStack_; }
    // Product of the layer alphas from the root to the layer being drawn;
    // multiplied into every colour.
    float alpha() const { return alpha_; }
    // The bitmaps that have a texture made for this window.
    const std::set<Bitmap*>& textures() const { return textures_; }
    void addTexture(Bitmap* bitmap) { textures_.insert(bitmap); }
    void removeTexture(Bitmap* bitmap) { textures_.erase(bitmap); }
    int effectsLevel() const { return effectsLevel_; }

    // For tests: flags and the accumulated alpha set directly.
    uint8_t& flagsForTesting() { return flags_; }
    float& alphaForTesting() { return alpha_; }

    // Reads the effects level from the preference "EffectsMode".
    Window();
    // A window of the chosen back end over the screen's monitor; its
    // platform window is made at the first show. The caller ends it with
    // close.
    static Window* create(const boost::shared_ptr<Screen>& screen);
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // --- Operations of the back ends -----------------------------------------
    virtual void close() = 0;
    // The back end then calls setViewport and resetInput and starts its frame
    // timer.
    virtual void show() = 0;
    // The back end calls clearInput.
    virtual void hide() = 0;
    virtual bool isVisible() = 0;
    virtual bool isShown() = 0;
    // The window's rectangle in screen pixels.
    virtual Rect frame() = 0;
    virtual void setBlendMode(int mode) = 0;
    // Clips drawing to a rectangle in window pixels, top-left origin.
    virtual void setScissor(float x, float y, float width, float height) = 0;
    virtual void clearScissor() = 0;
    // Current colour := premultiplied white (a·A, a·A, a·A, a·A), A = alpha.
    virtual void setAlpha(float a) = 0;
    // Current colour := (r·a·A, g·a·A, b·a·A, a·A).
    virtual void setColor(float r, float g, float b, float a) = 0;
    virtual void clear(float r, float g, float b, float a) = 0;
    // The render buffer's image over the quad; nothing for a null buffer.
    virtual void drawRenderBuffer(const Quad& quad, RenderBuffer* buffer);
    // Textured quad with per-corner colours (r, g, b, a for corners 0 to 3),
    // each value multiplied by the accumulated alpha only.
    virtual void drawBitmapColored(const Quad& quad, const BitmapRef& bitmap,
                                   const TexQuad& texQuad, const float colors[16]) = 0;
    // Textured quad in the current colour, the TexQuad in the bitmap's
    // pixels; nothing for a null bitmap.
    virtual void drawBitmap(const Quad& quad, const BitmapRef& bitmap, const TexQuad& texQuad) = 0;
    // The whole bitmap over the quad.
    virtual void drawBitmap(const Quad& quad, const BitmapRef& bitmap) = 0;
    // Untextured quad in the current colour.
    virtual void drawQuad(const Quad& quad) = 0;
    // Whether GPU programs of that definition's profile can be made.
    virtual bool supportsProgramProfile(const GpuProgramDefinition& definition);
    virtual GpuProgram* createGpuProgram(const GpuProgramDefinition& definition);
    virtual RenderBuffer* createRenderBuffer(int width, int height, bool multisample);
    // The bound texture over a 2-D rectangle, (x0, y0) at texture coordinate
    // (0, 0) and (x1, y1) at (1, 1).
    virtual void drawRect2D(float x0, float y0, float x1, float y1);
    virtual ~Window();
    virtual void beginFrame() = 0;
    // Presents the frame.
    virtual void endFrame() = 0;
    // Loads the top of the matrix stack as the model-view matrix.
    virtual void loadMatrix() = 0;

    // --- Scene ----------------------------------------------------------------
    // A different layer replaces the root: the old one is detached, the new
    // one attached and made the key target; a redraw is requested.
    void setRootLayer(Layer* layer);
    // Moves keyboard focus. Nothing changes when the current focus refuses to
    // resign; when the new layer refuses to become focus, no layer has it.
    void setFocusLayer(Layer* layer);
    void requestRedraw()
    {
        flags_ |= redrawRequested;
        wakeIfResting();
    }
    // For a layer that waits on the clock or on another thread without
    // drawing: the next tick runs the update pass.
    void requestUpdate()
    {
        updateRequested_ = true;
        wakeIfResting();
    }

    // --- Coordinates ----------------------------------------------------------
    // The client size in pixels, at show and on every resize.
    void setViewport(int width, int height);
    // projection · scale(1, -1/aspect, 1): maps an eye-space point to its
    // world coordinates; the base matrix of hit tests and conversions.
    Matrix4 viewMatrix() const;
    Vec2 pixelsToWorld(float px, float py) const;
    Vec2 worldToPixels(float x, float y) const;

    // --- Input, from the back end ---------------------------------------------
    void mouseButton(int button, bool pressed, int clickCount, int modifiers);
    // Position in world units.
    void mouseMove(float x, float y, int modifiers);
    // Deltas in the back end's wheel units (one notch gives 5).
    void mouseWheel(float dx, float dy, int modifiers);
    void keyEvent(uint32_t keyCode, bool pressed, int modifiers);
    // Only characters that are not control characters.
    void charEvent(uint32_t character);
    // At show: forgets hover, capture, focus, buttons and mouse state, restarts
    // the frame clock and requests a redraw.
    void resetInput();
    // At hide: the same forgetting, without the clock and the redraw.
    void clearInput();

    // --- Frame ----------------------------------------------------------------
    // Hover hit test, update and layout; the draw pass only after a redraw
    // request.
    void renderFrame();
    // The back end's frame tick asks first. True when nothing can have moved
    // since the last pass (it drew nothing, no input came, no redraw, update
    // or layout is asked for): the clock steps and the tick ends there.
    // Every quietPassInterval seconds a pass runs anyway.
    bool skipQuietTick();
    static constexpr double quietPassInterval = 0.25;

    // --- Rest -----------------------------------------------------------------
    // When the next tick would be skipped (after a pass that drew nothing, or
    // a skipped tick) the back end may stop ticking until the window needs a
    // pass again. beginRest returns the seconds until the next pass due
    // anyway; the back end's timer comes back then (or earlier: the tick is
    // then skipped and the rest begins again). Input, a redraw, update or
    // root layout request and a paint end the rest through restEnded, with
    // the frame clock as if the ticks had gone on.
    bool isQuiet() const;
    // tickStep: the time between two ticks, the step the frame clock goes on
    // with while no tick comes.
    double beginRest(double tickStep);
    bool isResting() const { return resting_; }
    // The timer that ended the rest runs a pass: its step is one tick.
    void endRestForPass();
    // Whatever makes the next tick run a pass calls it.
    void wakeIfResting()
    {
        if (resting_)
            wake();
    }

    // --- Portable drawing -----------------------------------------------------
    void pushMatrix(const Matrix4& matrix);
    void popMatrix();
    Matrix4& topMatrix();
    // Loads the top of the stack in the back end unless it is loaded already;
    // every drawing operation of a back end calls it first.
    void flushMatrix();
    void drawSlice3(float x, float y, float width, float height, const BitmapSlice3& slice);
    void drawSlice9(float x, float y, float width, float height, const BitmapSlice9& slice);
    // The piece at its own size with its top-left corner at (x, y).
    void drawSliceAt(float x, float y, const BitmapSlice& slice);
    void drawSliceQuad(const Quad& quad, const BitmapSlice& slice);
    // A 1-unit outline inside the rectangle.
    void strokeRect(float x, float y, float width, float height);
    // The bitmap at its own size with its top-left corner at (x, y).
    void drawBitmapAt(float x, float y, const BitmapRef& bitmap);
    // Deletes every texture made for this window; the back end calls it
    // before its drawing context goes away.
    void releaseTextures();

    // 3 for an NVIDIA driver of the 8800 and 9800 families, else 1.
    static int gpuEffectsLevel(const std::string& vendor, const std::string& renderer);

protected:
    // For the back ends.
    void setEffectsLevel(int level) { effectsLevel_ = level; }
    void clearFlag(Flag flag) { flags_ &= static_cast<uint8_t>(~flag); }
    // The rest ended: the back end ticks again.
    virtual void restEnded() {}

private:
    void updateLayer(Layer* layer);
    void drawLayer(Layer* layer);
    void detachRoot();
    void forgetInput();
    void wake();

    Layer* root_ = nullptr; // not owned
    Layer* keyTarget_ = nullptr;
    // Identity until setViewport.
    Matrix4 projection_;
    // (-1, -h/w, 2, 2h/w) for a client area of w by h pixels.
    Rect worldRect_;
    float aspect_ = 0.0f;
    float pixelsPerUnit_ = 0.0f;
    double lastFrameTime_ = 0.0;
    double timeStep_ = 0.0;
    // There are no enter or leave events: layers ask containsHoverLayer
    // during their update.
    Layer* hoverLayer_ = nullptr;
    Layer* captureLayer_ = nullptr;
    Layer* focusLayer_ = nullptr;
    uint8_t buttons_[3] = {0, 0, 0};
    uint8_t previousButtons_[3] = {0, 0, 0};
    Vec2 mousePosition_;
    Vec2 pressPosition_;
    Vec2 mouseMotion_;
    Vec2 wheelMotion_;
    int capturedButton_ = 0;
    uint8_t flags_ = 0;
    std::vector<Matrix4> matrixStack_;
    float alpha_ = 1.0f;
    std::set<Bitmap*> textures_;
    int effectsLevel_ = effectsUndecided;

    // What topMatrix gives when the stack has been emptied.
    Matrix4 emptyStackTop_;
    bool updateRequested_ = true;
    // The last update pass asked for no frame.
    bool lastPassQuiet_ = false;
    double lastFullPassTime_ = 0.0;
    bool resting_ = false;
    // The tick's step when the rest began.
    double restStep_ = 0.0;
};

} // namespace tesvara
