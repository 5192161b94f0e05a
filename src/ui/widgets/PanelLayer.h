#pragma once

#include "render/BitmapSlice.h"
#include "render/Layer2D.h"
#include "ui/widgets/AnimatedFloat.h"
#include "ui/widgets/Button.h"

#include <boost/ptr_container/ptr_vector.hpp>

namespace tesvara {

// The base of the floating panels: a stretchable background with its drop
// shadow, a row of title-bar buttons, an optional resize grip, moving and
// resizing by dragging, Escape to close, and a fade in and out with hooks
// for the subclasses. A new panel is hidden. Program's thread only.
class PanelLayer : public Layer2D {
public:
    enum Style { StyleWindow = 0, StylePopup = 1, StyleNone = 2 };
    enum DragMode { DragNone = 0, DragMoving = 1, DragResizing = 2 };

    PanelLayer();
    ~PanelLayer() override;

    // 0 and 1 choose their background; 2 (and any other value) keeps the
    // last background. Style 2 draws nothing.
    void setStyle(int style);
    int style() const { return style_; }
    // Shows the grip square when true, hides it when false.
    void setResizable(bool resizable);
    bool isResizable() const { return resizable_; }
    void setMovable(bool movable) { movable_ = movable; }
    bool isMovable() const { return movable_; }
    // A new title button, laid out right to left in the order added; the
    // panel owns it.
    Button* addTitleButton(const BitmapSlice& normal, const BitmapSlice& pressed,
                           const Button::Callback& callback);
    const boost::ptr_vector<Button>& titleButtons() const { return titleButtons_; }
    // Always a child; hidden only by setResizable(false).
    Layer2D* gripLayer() { return &grip_; }
    int dragMode() const { return dragMode_; }
    float fadeTarget() const { return fade_.target(); }

    // Fade in and out over 0.25 s from wherever the fade stands.
    void show();
    void hide();
    // hide() when true: the slot for signals that close a panel, such as the
    // search field opening.
    void hideIf(bool condition);
    Rect resizeGripRect();

    void update(Window* window) override;
    void layout() override;
    void draw(Window* window) override;
    bool mouseDown(LayerEvent& event) override;
    void mouseDragged(LayerEvent& event) override;
    void mouseUp(LayerEvent& event) override;
    bool keyDown(LayerEvent& event) override;

    // Hooks, called in the order willShow, didShow and willHide, didHide;
    // the will-hooks run on every call of show and hide.
    virtual void willShow();
    virtual void didShow();
    virtual void willHide();
    virtual void didHide();
    // Sets the layer alpha; called with the fade's value every frame it runs.
    virtual void setPanelAlpha(float value);

private:
    AnimatedFloat fade_;
    BitmapSlice9 background_;
    BitmapSlice dividerImage_;
    BitmapSlice gripImage_;
    boost::ptr_vector<Button> titleButtons_;
    Layer2D grip_;
    int style_ = StyleNone;
    bool resizable_ = false;
    bool movable_ = true;
    int dragMode_ = DragNone;
    Rect frameAtPress_;
};

} // namespace tesvara
