/*
 * Keeps the open tabs, the shown one and the makers for new tabs under one recursive mutex. Tabs
 * work on their own threads and may call back in, so closeTab, linkOpened and settle let go of the
 * lock before they call out or wait. Helpers and buttons reach a tab only as openTab creates it.
 */
#include "host/Browser.h"

#include <boost/make_shared.hpp>

#include <algorithm>

namespace tesvara::host {

// The private constructor rules out make_shared. Shared ownership is required, as openTab and
// pressToolbarButton take pointers to this object from it.
boost::shared_ptr<Browser> Browser::create() { return boost::shared_ptr<Browser>(new Browser); }

Browser::~Browser() { quit(); }

void Browser::addHelper(const BrowserTab::HelperMaker& make)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    helpers_.push_back(make);
}

void Browser::setButtonMaker(const BrowserTab::ButtonMaker& make)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    buttons_ = make;
}

void Browser::setLinkHandler(const LinkHandler& handler)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    linkHandler_ = handler;
}

void Browser::linkOpened(const std::wstring& url, bool fromUser)
{
    LinkHandler handler;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // Copied so that the handler runs without the lock and can be replaced meanwhile.
        handler = linkHandler_;
    }
    if (handler)
        handler(url, fromUser);
}

boost::shared_ptr<BrowserTab> Browser::openTab(const std::wstring& url, bool background)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The tab learns here whether it starts shown, so only the tab shown before needs a setShown
    // call below.
    const boost::shared_ptr<BrowserTab> tab = BrowserTab::open(weak_from_this(), helpers_, buttons_, url, !background);
    tabs_.push_back(tab);
    if (!background) {
        if (shown_)
            shown_->setShown(false);
        shown_ = tab;
    }
    return tab;
}

void Browser::showTab(const boost::shared_ptr<BrowserTab>& tab)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!tab || tab == shown_ || std::find(tabs_.begin(), tabs_.end(), tab) == tabs_.end())
        return;
    if (shown_)
        shown_->setShown(false);
    shown_ = tab;
    tab->setShown(true);
}

shim::HRESULT Browser::pressToolbarButton(const boost::shared_ptr<BrowserTab>& tab, size_t index)
{
    // On the tab's thread, where a click on its button lands, and under the
    // lock that opening and showing a tab take.
    const boost::shared_ptr<Browser> self = shared_from_this();
    // The answer when the job never runs. Sharing it keeps the job's target valid even if the job
    // outlasts this call.
    const auto result = boost::make_shared<shim::HRESULT>(shim::RPC_E_DISCONNECTED);
    tab->thread()->call([self, tab, index, result] {
        std::lock_guard<std::recursive_mutex> lock(self->mutex_);
        *result = self->shown_ == tab ? tab->pressToolbarButtonOnTab(index) : shim::S_FALSE;
    });
    return *result;
}

void Browser::closeTab(const boost::shared_ptr<BrowserTab>& tab)
{
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // Of two callers closing the same tab, only the one that finds it here goes on to close
        // it. Closing the shown tab leaves none shown.
        const auto found = std::find(tabs_.begin(), tabs_.end(), tab);
        if (found == tabs_.end())
            return;
        tabs_.erase(found);
        if (shown_ == tab)
            shown_.reset();
    }
    // Outside the lock: the tab's last events may open tabs.
    tab->close();
}

std::vector<boost::shared_ptr<BrowserTab>> Browser::tabs() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return tabs_;
}

boost::shared_ptr<BrowserTab> Browser::shownTab() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return shown_;
}

bool Browser::settle()
{
    // Tabs hand each other work (a new tab, a window state), so the tabs are
    // settled until two passes in a row meet the same ones.
    std::vector<boost::shared_ptr<BrowserTab>> before;
    for (int quietPasses = 0; quietPasses < 2;) {
        const std::vector<boost::shared_ptr<BrowserTab>> open = tabs();
        for (const auto& tab : open) {
            if (!tab->settle() && !tab->isClosed())
                return false;
        }
        // With one tab A the first pass differs from the empty start and gives 0, the next two
        // give 1 and 2. If A opens B meanwhile, the count falls back to 0.
        quietPasses = open == before ? quietPasses + 1 : 0;
        before = open;
    }
    return true;
}

void Browser::quit()
{
    // Closing a tab may open others, so the list is read again until it is empty.
    for (;;) {
        std::vector<boost::shared_ptr<BrowserTab>> open = tabs();
        if (open.empty())
            return;
        for (const auto& tab : open)
            closeTab(tab);
    }
}

} // namespace tesvara::host
