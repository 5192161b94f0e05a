#pragma once

#include "render/BitmapSlice.h"
#include "ui/widgets/PanelLayer.h"

#include <string>
#include <vector>

namespace tesvara {

// The heads-up display's side menu of categories: one row of white title
// text per category, a selection bar that fades in and slides between rows,
// and a choice reported on the mouse's release. Rows overlap by one pixel.
// Hidden until first shown; Escape hides it. Program's thread only.
class CategoryMenu : public PanelLayer {
public:
    class Listener {
    public:
        // The user chose the item with this id.
        virtual void itemChosen(CategoryMenu* menu, int itemId) = 0;

    protected:
        virtual ~Listener() {}
    };

    CategoryMenu();
    ~CategoryMenu() override;

    void setListener(Listener* listener) { listener_ = listener; }

    // Empties the rows and the selection; the bounds stay until the next row.
    void clearItems();
    void addItem(const std::wstring& title, int id);
    // -1 selects nothing. The bar jumps to the first selection and slides to
    // the later ones.
    void setSelected(int index);

    int itemCount() const { return static_cast<int>(items_.size()); }
    int selectedIndex() const { return selected_; }
    int itemId(int index) const { return items_[static_cast<size_t>(index)].id; }
    float itemOffset(int index) const { return items_[static_cast<size_t>(index)].offset; }
    // The row height, the selection bar's.
    float rowHeight() const { return selectionBar_.height; }
    float barY() const { return barY_; }
    float barAlpha() const { return barAlpha_; }

    void update(Window* window) override;
    void draw(Window* window) override;
    bool mouseDown(LayerEvent& event) override;
    void mouseDragged(LayerEvent& event) override;
    void mouseUp(LayerEvent& event) override;

private:
    struct Item {
        BitmapRef title;
        int id = 0;
        float offset = 0.0f;
    };

    // The row under a local y, within the rows.
    int rowAt(float y) const;
    void selectRowAt(LayerEvent& event);

    Listener* listener_ = nullptr;
    std::vector<Item> items_;
    int selected_ = -1;
    float barY_ = 0.0f;
    float barTargetY_ = 0.0f;
    float barAlpha_ = 0.0f;
    bool pressOnSelected_ = false;
    BitmapSlice selectionBar_;
    BitmapSlice selectionEnd_;
    BitmapSlice background_;
    BitmapSlice bottomCap_;
    BitmapSlice topCap_;
};

} // namespace tesvara
