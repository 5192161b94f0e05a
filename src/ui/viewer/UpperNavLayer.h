#pragma once

#include "render/BitmapSlice.h"
#include "render/Layer.h"
#include "ui/viewer/SearchLayer.h"

#include <string>

namespace tesvara {

// The top bar, in its least form: it keeps the feed icon, the history
// buttons' enabled states and the search field with its provider menu.
// Program's thread only.
class UpperNavLayer : public Layer {
public:
    UpperNavLayer();

    void setFeedIcon(const BitmapSlice& icon);
    void clearFeedIcon();
    const BitmapSlice& feedIcon() const { return feedIcon_; }

    void setNavEnabled(bool back, bool forward);
    bool backEnabled() const { return backEnabled_; }
    bool forwardEnabled() const { return forwardEnabled_; }

    // The search field's text.
    void setSearchText(const std::wstring& text) { search.setText(text); }
    const std::wstring& searchText() const { return search.text(); }
    // The provider of a search reopened from the history; the menu selects
    // it when it has such a row.
    void selectSearchProvider(int index);
    int searchProviderIndex() const { return searchProviderIndex_; }

    SearchLayer search;

private:
    BitmapSlice feedIcon_;
    bool backEnabled_ = false;
    bool forwardEnabled_ = false;
    int searchProviderIndex_ = 0;
};

} // namespace tesvara
