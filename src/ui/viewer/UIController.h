#pragma once

#include <boost/shared_ptr.hpp>

namespace tesvara {

class ContentFeed;
class ContentItem;

// The viewer's controller, as far as the feed readers need it until the
// viewer itself is built: which feed the viewer shows, and the selection.
// Program's thread only.
class UIController {
public:
    // The process-wide controller, created on first use.
    static UIController* instance();

    // The feed the viewer shows; empty when none.
    const boost::shared_ptr<ContentFeed>& currentFeed() const { return currentFeed_; }
    void setCurrentFeed(const boost::shared_ptr<ContentFeed>& feed);

    // Selects the item; without `addToSelection` it replaces the selection.
    void selectItem(const boost::shared_ptr<ContentItem>& item, bool addToSelection);
    // The first selected item; empty when nothing is selected.
    boost::shared_ptr<ContentItem> selectedItem() const;

private:
    UIController() {}

    boost::shared_ptr<ContentFeed> currentFeed_;
    boost::shared_ptr<ContentItem> firstSelected_;
};

} // namespace tesvara
