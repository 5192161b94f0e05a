/*
 * Turns the drawing interface into a list of DrawCall entries that tests can read back. State
 * calls such as setColor and clear go straight to record, while drawing calls go through
 * recordDraw, which first flushes the matrix and then stamps the entry with the current colour and
 * the last loaded matrix. Bitmap draws must also pass bindBitmap, so a bitmap without a texture
 * leaves no entry. The colour and matrix persist between calls and clearing the list does not
 * reset them.
 */
#include "support/RecordingWindow.h"

#include "render/Bitmap.h"

#include <sstream>

namespace tesvara::test {

namespace {

const char* opName(DrawCall::Op op)
{
    switch (op) {
    case DrawCall::beginFrame: return "beginFrame";
    case DrawCall::endFrame: return "endFrame";
    case DrawCall::loadMatrix: return "loadMatrix";
    case DrawCall::setBlendMode: return "setBlendMode";
    case DrawCall::setScissor: return "setScissor";
    case DrawCall::clearScissor: return "clearScissor";
    case DrawCall::setAlpha: return "setAlpha";
    case DrawCall::setColor: return "setColor";
    case DrawCall::clear: return "clear";
    case DrawCall::drawRenderBuffer: return "drawRenderBuffer";
    case DrawCall::drawBitmapColored: return "drawBitmapColored";
    case DrawCall::drawBitmap: return "drawBitmap";
    case DrawCall::drawWholeBitmap: return "drawWholeBitmap";
    case DrawCall::drawQuad: return "drawQuad";
    case DrawCall::drawRect2D: return "drawRect2D";
    }
    // Reached only for a value outside the enumerators; with no default case, the compiler can
    // warn when a new Op lacks a name.
    return "?";
}

} // namespace

int RecordingTexture::liveCount = 0;

// Gives one line per call, for example "drawRect2D 0 0 10 5". The colour and matrix are left out,
// so calls that differ only in those read the same.
std::string DrawCall::describe() const
{
    std::ostringstream out;
    out << opName(op);
    for (float value : values)
        out << ' ' << value;
    if (op == drawQuad || op == drawBitmap || op == drawWholeBitmap || op == drawBitmapColored ||
        op == drawRenderBuffer) {
        out << " quad";
        for (const Vec3& corner : quad.corners)
            out << " (" << corner.x << ',' << corner.y << ',' << corner.z << ')';
    }
    if (op == drawBitmap || op == drawWholeBitmap || op == drawBitmapColored) {
        out << " tex";
        for (const Vec2& corner : texQuad.corners)
            out << " (" << corner.x << ',' << corner.y << ')';
    }
    return out.str();
}

RecordingTexture::RecordingTexture(Window* window_, Bitmap* bitmap_) : BitmapTexture(window_, bitmap_)
{
    ++liveCount;
}

RecordingTexture::~RecordingTexture()
{
    --liveCount;
}

RecordingWindow::RecordingWindow(int width_, int height_) : width(width_), height(height_)
{
    setBlendMode(blendPremultipliedOver);
    if (width > 0 && height > 0)
        show();
    // Setting up the blend mode has already been recorded, so the list is emptied for tests to
    // start from nothing.
    calls.clear();
}

RecordingWindow::~RecordingWindow()
{
    if (releasesTexturesOnDestruction)
        releaseTextures();
}

std::vector<DrawCall> RecordingWindow::callsOf(DrawCall::Op op) const
{
    std::vector<DrawCall> result;
    for (const DrawCall& call : calls) {
        if (call.op == op)
            result.push_back(call);
    }
    return result;
}

std::string RecordingWindow::sequence() const
{
    std::string text;
    for (const DrawCall& call : calls) {
        if (!text.empty())
            text += ' ';
        text += opName(call.op);
    }
    return text;
}

// The reference points into the calls vector and holds only until the next entry is added, which
// may move the storage.
DrawCall& RecordingWindow::record(DrawCall::Op op)
{
    calls.emplace_back();
    calls.back().op = op;
    return calls.back();
}

DrawCall& RecordingWindow::recordDraw(DrawCall::Op op)
{
    // Flushed before the entry is made, so that a matrix load it causes stands ahead of the draw
    // in the list and has already updated loaded_.
    flushMatrix();
    DrawCall& call = record(op);
    std::copy(color_, color_ + 4, call.color);
    call.matrix = loaded_;
    return call;
}

bool RecordingWindow::bindBitmap(Bitmap* bitmap)
{
    if (!bitmap)
        return false;
    // A bitmap that is not loaded yet gets no texture, so a later draw tries again; an existing
    // texture is reused, which keeps its invalidation count.
    if (!bitmap->texture() && bitmap->state() == Bitmap::Loaded)
        bitmap->setTexture(new RecordingTexture(this, bitmap));
    return bitmap->texture() != nullptr;
}

void RecordingWindow::close()
{
    closed = true;
    hide();
}

void RecordingWindow::show()
{
    visible = true;
    setViewport(width, height);
    resetInput();
}

void RecordingWindow::hide()
{
    // A second hide, or a close after a hide, does not clear the input again.
    if (!visible)
        return;
    visible = false;
    clearInput();
}

Rect RecordingWindow::frame()
{
    return Rect(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
}

void RecordingWindow::setBlendMode(int mode)
{
    record(DrawCall::setBlendMode).values = {static_cast<float>(mode)};
}

void RecordingWindow::setScissor(float x, float y, float w, float h)
{
    record(DrawCall::setScissor).values = {x, y, w, h};
}

void RecordingWindow::clearScissor()
{
    record(DrawCall::clearScissor);
}

void RecordingWindow::setAlpha(float a)
{
    // The colour is premultiplied, so white at this opacity has four equal components. With an
    // accumulated alpha of 0.5, setAlpha(0.5) makes each 0.25, while the entry keeps the argument
    // 0.5.
    const float x = a * alpha();
    color_[0] = color_[1] = color_[2] = color_[3] = x;
    record(DrawCall::setAlpha).values = {a};
}

void RecordingWindow::setColor(float r, float g, float b, float a)
{
    // Premultiplied as well: (1, 0.5, 0, 0.5) under an accumulated alpha of 1 becomes (0.5, 0.25,
    // 0, 0.5).
    const float x = a * alpha();
    color_[0] = r * x;
    color_[1] = g * x;
    color_[2] = b * x;
    color_[3] = x;
    record(DrawCall::setColor).values = {r, g, b, a};
}

void RecordingWindow::clear(float r, float g, float b, float a)
{
    record(DrawCall::clear).values = {r, g, b, a};
}

void RecordingWindow::drawRenderBuffer(const Quad& quad, RenderBuffer* buffer)
{
    // Returns before recordDraw, so a null buffer does not flush the matrix either.
    if (!buffer)
        return;
    recordDraw(DrawCall::drawRenderBuffer).quad = quad;
}

void RecordingWindow::drawBitmapColored(const Quad& quad, const BitmapRef& bitmap,
                                        const TexQuad& texQuad, const float colors[16])
{
    if (!bindBitmap(bitmap.get()))
        return;
    DrawCall& call = recordDraw(DrawCall::drawBitmapColored);
    call.quad = quad;
    call.texQuad = texQuad;
    call.bitmap = bitmap.get();
    for (int i = 0; i < 16; ++i)
        call.values.push_back(colors[i] * alpha());
}

void RecordingWindow::drawBitmap(const Quad& quad, const BitmapRef& bitmap, const TexQuad& texQuad)
{
    if (!bindBitmap(bitmap.get()))
        return;
    DrawCall& call = recordDraw(DrawCall::drawBitmap);
    call.quad = quad;
    call.texQuad = texQuad;
    call.bitmap = bitmap.get();
}

void RecordingWindow::drawBitmap(const Quad& quad, const BitmapRef& bitmap)
{
    if (!bindBitmap(bitmap.get()))
        return;
    DrawCall& call = recordDraw(DrawCall::drawWholeBitmap);
    call.quad = quad;
    // The texture corners span the bitmap's own width and height, not 0 to 1.
    call.texQuad.set(0.0f, 0.0f, bitmap->width(), bitmap->height());
    call.bitmap = bitmap.get();
}

void RecordingWindow::drawQuad(const Quad& quad)
{
    recordDraw(DrawCall::drawQuad).quad = quad;
}

void RecordingWindow::drawRect2D(float x0, float y0, float x1, float y1)
{
    recordDraw(DrawCall::drawRect2D).values = {x0, y0, x1, y1};
}

void RecordingWindow::beginFrame()
{
    record(DrawCall::beginFrame);
}

void RecordingWindow::endFrame()
{
    record(DrawCall::endFrame);
}

void RecordingWindow::loadMatrix()
{
    // Kept as a copy, so later changes to the matrix stack do not show in draws until the next
    // load.
    loaded_ = topMatrix();
    record(DrawCall::loadMatrix).matrix = loaded_;
}

} // namespace tesvara::test
