#pragma once

#include "core/utils/sigslot.h"
#include "feeds/SearchProviders.h"
#include "render/Bitmap.h"
#include "render/BitmapSlice.h"
#include "render/Layer2D.h"
#include "ui/widgets/AnimatedFloat.h"
#include "ui/widgets/SearchMenu.h"
#include "ui/widgets/TextLayer.h"

namespace tesvara {

class SearchProvider;

// The top bar's expanding search field: the text field with the chosen
// provider's icon, and the provider menu that unfolds below it while the
// field has the focus. Enter searches with the selected provider, even with
// an empty field. Program's thread only.
class SearchLayer : public Layer2D, public SearchProviders::Listener, public SearchMenu::Owner,
                    public TextLayer::Listener, public sigslot::has_slots<> {
public:
    // True when the field opens, false when it closes.
    sigslot::signal1<bool> expandedChanged;

    SearchLayer();
    ~SearchLayer() override;

    // Opens over 0.2 s, selecting the field's text, or closes over 0.3 s;
    // opening or closing again says nothing.
    void setExpanded(bool expanded);
    bool isExpanded() const { return expanded_; }
    // 0 closed, 1 open.
    float expansionValue() { return expansion_.value(); }

    // The provider at the menu's selected index; null when none.
    SearchProvider* selectedProvider() const;
    // Searches with the selected provider and the field's text.
    void runSearch();

    // SearchMenu::Owner: a copy of the icon, drawn at most 20 pixels on its
    // larger side; with text in the field the search runs again at once.
    void setProviderIcon(const BitmapSlice& icon, int index) override;
    void searchMenuRebuilt() override;
    const BitmapSlice& providerIcon() const { return providerIcon_; }
    const Rect& iconRect() const { return iconRect_; }
    // The bounds with the menu below them.
    const Rect& openRect() const { return openRect_; }

    // SearchProviders::Listener.
    void searchProvidersChanged() override;
    // TextLayer::Listener: the field's focus opens and closes the layer.
    void focusChanged(TextLayer* field, bool hasFocus) override;

    void update(Window* window) override;
    void layout() override;
    void draw(Window* window) override;
    bool mouseDown(LayerEvent& event) override;
    bool keyDown(LayerEvent& event) override;

    SearchMenu menu;
    TextLayer field;

private:
    BitmapSlice3 closedBackground_;
    BitmapSlice9 openBackground_;
    AnimatedFloat expansion_;
    Rect openRect_;
    Rect iconRect_;
    BitmapSlice providerIcon_;
    BitmapRef placeholder_;
    bool expanded_ = false;
};

} // namespace tesvara
