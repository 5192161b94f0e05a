/*
 * Turns hover, click and script events into launches on the viewer controller. Hovering an element
 * that its page can handle shows the launch button and remembers page and element together; a
 * click on the button asks that page for a feed made from the element. The toolbar and feed
 * address paths find their feed without the hovered pair, and all three record their launch method
 * before launching. One instance is published per process and read through an atomic pointer.
 */
#include "ui/viewer/Plugin.h"

#include "core/utils/DomNode.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "feeds/ContentFeed.h"
#include "feeds/ContentItem.h"
#include "feeds/RssContentFeed.h"
#include "feeds/WebPage.h"
#include "render/Geometry.h"
#include "stats/Stats.h"
#include "ui/viewer/LaunchButton.h"
#include "ui/viewer/ServiceStart.h"
#include "ui/viewer/UIController.h"

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>

#include <atomic>

namespace tesvara {

namespace {

std::atomic<Plugin*> published{nullptr};

// How the viewer was launched, for the usage statistics.
enum LaunchMethod {
    launchedByLaunchButton = 1,
    launchedByToolbarButton = 2,
    launchedByFeedUrl = 3,
};

} // namespace

Plugin::Plugin() {}

Plugin::~Plugin()
{
    hoveredElement_.reset();
}

WebPagePlugin* WebPagePlugin::instance()
{
    return Plugin::instance();
}

Plugin* Plugin::instance()
{
    // Pairs with the exchange in publish(), so a thread that sees the pointer also sees the object
    // as it was when published.
    return published.load(std::memory_order_acquire);
}

Plugin* Plugin::publish(Plugin* candidate)
{
    Plugin* expected = nullptr;
    if (published.compare_exchange_strong(expected, candidate, std::memory_order_acq_rel))
        return candidate;
    // A failed exchange has stored the pointer already published in expected.
    return expected;
}

void Plugin::offerUpdate(const std::wstring&, const std::wstring&, const std::wstring&) {}

void Plugin::start()
{
    runServiceInitAndWait();
    // The callback keeps a plain pointer to this object, so the object must live as long as the
    // button can be clicked.
    LaunchButton::getInstance()->setClickCallback(boost::bind(&Plugin::launchButtonClicked, this));
}

void Plugin::shutdown()
{
    stopBackgroundServices();
}

void Plugin::openCurrentPage(WebPage* page)
{
    boost::shared_ptr<ContentFeed> feed;
    if (page) {
        // The page's own feed comes first; one it announces is asked for only when that is empty.
        feed = page->feedForPage();
        if (!feed)
            feed = page->announcedFeed();
    }
    Stats::instance()->recordLaunch(launchedByToolbarButton);
    // Without a feed the controller shows its fallback.
    UIController::instance()->launch(feed, true);
}

void Plugin::launchFromFeed(const std::wstring& url, const std::wstring& itemKey,
                            const std::wstring& itemValue)
{
    const boost::shared_ptr<RssContentFeed> feed = boost::make_shared<RssContentFeed>(url);
    Stats::instance()->recordLaunch(launchedByFeedUrl);
    UIController::instance()->launch(feed, false);
    // Once the feed is the viewer's, so that the item is selected in it.
    if (!itemKey.empty() && !itemValue.empty())
        feed->setStartItem(itemKey, itemValue);
}

void Plugin::launchButtonClicked()
{
    if (!hoveredPage_ || !hoveredElement_)
        return;
    boost::shared_ptr<ContentFeed> feed;
    boost::shared_ptr<ContentItem> startItem;
    hoveredPage_->createFeedForElement(hoveredElement_, feed, startItem);
    Stats::instance()->recordLaunch(launchedByLaunchButton);
    UIController* controller = UIController::instance();
    controller->launch(feed, true);
    // Replaces the selection; without a start item it stays empty.
    controller->selectItem(startItem, false);
}

void Plugin::elementHovered(WebPage* page, const boost::shared_ptr<DomNode>& element)
{
    LaunchButton* button = LaunchButton::getInstance();
    if (element && page && page->canHandleElement(element)) {
        // On the video site the button stands 15 pixels further right.
        const bool youtube = equalsIgnoreCase(Url(page->url()).getSiteName(), L"youtube");
        button->show(element->screenRect(), youtube);
        hoveredPage_ = page;
        hoveredElement_ = element;
        return;
    }
    // Moving from the element onto the button must not hide the button.
    if (button->isHot())
        return;
    // Button and remembered pair go together: a click arriving after the button is hidden finds
    // nothing to launch.
    button->hide();
    forgetHovered();
}

void Plugin::elementLeft(WebPage* page)
{
    // A page other than the hovered one must not take away a button that stands for another page's
    // element.
    if (page != hoveredPage_)
        return;
    LaunchButton::getInstance()->hide();
    forgetHovered();
}

void Plugin::forgetHovered()
{
    hoveredPage_ = nullptr;
    hoveredElement_.reset();
}

} // namespace tesvara
