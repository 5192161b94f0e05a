#pragma once

#include "ui/widgets/Button.h"

#include <string>

namespace tesvara {

// One cell of the search menu: the provider's icon, at most 20 pixels on its
// larger side, and its name, over the selection highlight while pressed. A
// press selects at once; the mouse is not captured. A cell without a name is
// a disabled filler. Program's thread only.
class SearchMenuButton : public Button {
public:
    SearchMenuButton();
    ~SearchMenuButton() override;

    // The size a provider icon is drawn at: shrunk to fit 20 by 20, never
    // enlarged; an icon with an empty side keeps its size.
    static Vec2 drawnIconSize(const BitmapSlice& icon);

    void setIcon(const BitmapSlice& icon);
    const BitmapSlice& icon() const { return icon_; }
    // Renders the name; an empty name draws nothing.
    void setName(const std::wstring& name);
    const std::wstring& name() const { return name_; }

    const Rect& iconRect() const { return iconRect_; }
    const Rect& nameRect() const { return nameRect_; }

    void layout() override;
    void draw(Window* window) override;
    bool mouseDown(LayerEvent& event) override;
    void mouseDragged(LayerEvent& event) override;
    void mouseUp(LayerEvent& event) override;

private:
    BitmapSlice icon_;
    Rect iconRect_;
    std::wstring name_;
    BitmapRef nameBitmap_;
    Rect nameRect_;
};

} // namespace tesvara
