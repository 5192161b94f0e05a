#pragma once

#include <boost/shared_ptr.hpp>

namespace tesvara {

class ContentFeed;
class ContentItem;

// The viewer controller, in the least form its callers need until the
// controller itself exists: the viewer window's close requests are counted,
// and the feed readers see which feed the viewer shows and its selection.
// Program's thread only.
class UIController {
public:
    // The singleton, made on first use and kept until the process ends.
    static UIController* instance();

    // Ends the viewer session.
    void close();

    int closeCount() const { return closeCount_; }

    // The feed the viewer shows; empty when none.
    const boost::shared_ptr<ContentFeed>& currentFeed() const { return currentFeed_; }
    void setCurrentFeed(const boost::shared_ptr<ContentFeed>& feed);

    // Selects the item; without `addToSelection` it replaces the selection.
    void selectItem(const boost::shared_ptr<ContentItem>& item, bool addToSelection);
    // The first selected item; empty when nothing is selected.
    boost::shared_ptr<ContentItem> selectedItem() const;

private:
    UIController() {}

    int closeCount_ = 0;
    boost::shared_ptr<ContentFeed> currentFeed_;
    boost::shared_ptr<ContentItem> firstSelected_;
};

} // namespace tesvara
