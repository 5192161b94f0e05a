#pragma once

#include "render/BitmapSlice.h"
#include "render/Layer.h"

#include <string>

namespace tesvara {

// The top bar, in its least form: it keeps the feed icon, the history
// buttons' enabled states, the search field's text and the search menu's
// selected provider. Program's thread only.
class UpperNavLayer : public Layer {
public:
    void setFeedIcon(const BitmapSlice& icon);
    void clearFeedIcon();
    const BitmapSlice& feedIcon() const { return feedIcon_; }

    void setNavEnabled(bool back, bool forward);
    bool backEnabled() const { return backEnabled_; }
    bool forwardEnabled() const { return forwardEnabled_; }

    // The search field's text.
    void setSearchText(const std::wstring& text) { searchText_ = text; }
    const std::wstring& searchText() const { return searchText_; }
    // The search menu's selected provider.
    void selectSearchProvider(int index) { searchProviderIndex_ = index; }
    int searchProviderIndex() const { return searchProviderIndex_; }

private:
    BitmapSlice feedIcon_;
    bool backEnabled_ = false;
    bool forwardEnabled_ = false;
    std::wstring searchText_;
    int searchProviderIndex_ = 0;
};

} // namespace tesvara
