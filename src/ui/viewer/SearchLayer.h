#pragma once

#include "core/utils/sigslot.h"
#include "feeds/SearchProviders.h"
#include "render/BitmapSlice.h"
#include "render/Layer2D.h"
#include "ui/widgets/SearchMenu.h"

#include <string>

namespace tesvara {

class SearchProvider;

// The top bar's search field, in its least form: it owns the provider menu,
// rebuilds it when the provider list changes, keeps the chosen provider's
// icon at most 20 pixels on its larger side and the field's text, and says
// when it opens or closes. It draws nothing, and a search is only counted
// until the viewer's controller can run it. Program's thread only.
class SearchLayer : public Layer2D, public SearchProviders::Listener, public SearchMenu::Owner,
                    public sigslot::has_slots<> {
public:
    // True when the field opens, false when it closes or loses the focus.
    sigslot::signal1<bool> expandedChanged;

    SearchLayer();
    ~SearchLayer() override;

    // Opening or closing again says nothing.
    void setExpanded(bool expanded);
    bool isExpanded() const { return expanded_; }

    void setText(const std::wstring& text) { text_ = text; }
    const std::wstring& text() const { return text_; }

    // The provider at the menu's selected index; null when none.
    SearchProvider* selectedProvider() const;
    // Takes the provider and the text of a search.
    void runSearch();
    int searchCount() const { return searchCount_; }
    SearchProvider* lastSearchProvider() const { return lastSearchProvider_; }

    // SearchMenu::Owner: a copy of the icon, drawn at most 20 pixels on its
    // larger side; with text in the field the search runs again at once.
    void setProviderIcon(const BitmapSlice& icon, int index) override;
    void searchMenuRebuilt() override;
    const BitmapSlice& providerIcon() const { return providerIcon_; }
    Vec2 providerIconSize() const { return providerIconSize_; }

    // SearchProviders::Listener.
    void searchProvidersChanged() override;

    SearchMenu menu;

private:
    BitmapSlice providerIcon_;
    Vec2 providerIconSize_;
    std::wstring text_;
    bool expanded_ = false;
    int searchCount_ = 0;
    SearchProvider* lastSearchProvider_ = nullptr;
};

} // namespace tesvara
