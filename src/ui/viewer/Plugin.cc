#include "ui/viewer/Plugin.h"

#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "feeds/ContentFeed.h"
#include "feeds/ContentItem.h"
#include "feeds/DomNode.h"
#include "feeds/RssContentFeed.h"
#include "feeds/WebPage.h"
#include "ui/viewer/UIController.h"

#include <boost/make_shared.hpp>

#include <atomic>

namespace tesvara {

namespace {

std::atomic<Plugin*> published{nullptr};

} // namespace

Plugin::Plugin() {}

Plugin::~Plugin()
{
    hoveredElement_.reset();
}

Plugin* Plugin::instance()
{
    return published.load(std::memory_order_acquire);
}

Plugin* Plugin::publish(Plugin* candidate)
{
    Plugin* expected = nullptr;
    if (published.compare_exchange_strong(expected, candidate, std::memory_order_acq_rel))
        return candidate;
    return expected;
}

void Plugin::offerUpdate(const std::wstring&, const std::wstring&, const std::wstring&) {}

void Plugin::start() {}

void Plugin::shutdown() {}

void Plugin::openCurrentPage(WebPage* page)
{
    boost::shared_ptr<ContentFeed> feed;
    if (page)
        feed = page->feedForPage();
    UIController::instance()->setCurrentFeed(feed);
}

void Plugin::launchFromFeed(const std::wstring& url, const std::wstring& itemKey,
                            const std::wstring& itemValue)
{
    const boost::shared_ptr<RssContentFeed> feed = boost::make_shared<RssContentFeed>(url);
    UIController::instance()->setCurrentFeed(feed);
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
    UIController::instance()->setCurrentFeed(feed);
    UIController::instance()->selectItem(startItem, false);
}

void Plugin::elementHovered(WebPage* page, const boost::shared_ptr<DomNode>& element)
{
    if (element && page && page->canHandleElement(element)) {
        hoveredPage_ = page;
        hoveredElement_ = element;
        return;
    }
    forgetHovered();
}

void Plugin::elementLeft(WebPage* page)
{
    if (page == hoveredPage_)
        forgetHovered();
}

void Plugin::forgetHovered()
{
    hoveredPage_ = nullptr;
    hoveredElement_.reset();
}

} // namespace tesvara
