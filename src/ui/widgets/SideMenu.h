#pragma once

#include "render/BitmapSlice.h"
#include "render/Layer2D.h"

#include <string>
#include <vector>

namespace tesvara {

// A vertical list of tagged text entries with a highlight that eases to the
// selected entry. A press selects the entry under it, dragging moves the
// selection along, and releasing the entry that was already selected without
// a drag deselects it. Program's thread only.
class SideMenu : public Layer2D {
public:
    class Listener {
    public:
        // The tag of the newly selected entry, or -1 when none is selected.
        virtual void itemSelected(SideMenu* menu, int tag) = 0;

    protected:
        virtual ~Listener() {}
    };

    SideMenu();
    ~SideMenu() override;

    void setListener(Listener* listener) { listener_ = listener; }
    void addItem(const std::wstring& text, int tag);
    // -1 for none.
    void select(int index);
    // -1 when no entry has the tag.
    int indexOfTag(int tag) const;
    float itemY(int index) const;
    int selectedIndex() const { return selectedIndex_; }
    size_t itemCount() const { return items_.size(); }
    float highlightY() const { return highlightY_; }
    float highlightTargetY() const { return highlightTargetY_; }
    float highlightAlpha() const { return highlightAlpha_; }

    void update(Window* window) override;
    void draw(Window* window) override;
    bool mouseDown(LayerEvent& event) override;
    void mouseDragged(LayerEvent& event) override;
    void mouseUp(LayerEvent& event) override;

private:
    struct Item {
        BitmapRef text;
        int tag;
        float y;
    };

    float rowStep() const { return selectionBackground_.height - 1.0f; }

    Listener* listener_ = nullptr;
    std::vector<Item> items_;
    int selectedIndex_ = -1;
    float highlightY_ = 0.0f;
    float highlightTargetY_ = 0.0f;
    float highlightAlpha_ = 0.0f;
    BitmapSlice selectionBackground_;
    BitmapSlice selectionRight_;
    bool pressKeptSelection_ = false;
};

} // namespace tesvara
