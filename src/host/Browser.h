#pragma once

#include "host/BrowserTab.h"

#include <boost/enable_shared_from_this.hpp>

#include <mutex>
#include <vector>

namespace tesvara::host {

// The stand-in browser: its tabs, the one shown, and the helper objects
// every new tab gets. Showing a tab raises the "visible" window state in it
// and the hidden one in the tab shown before.
class Browser : public boost::enable_shared_from_this<Browser> {
public:
    static boost::shared_ptr<Browser> create();
    ~Browser();

    // Every tab opened from now on gets one helper object from make.
    void addHelper(const BrowserTab::HelperMaker& make);
    // Every tab opened from now on shows these toolbar buttons.
    void setButtonMaker(const BrowserTab::ButtonMaker& make);

    // Told of every URL an extension opens (Navigate2), and whether it did
    // so in answer to the user's input; any thread.
    typedef boost::function<void(const std::wstring& url, bool fromUser)> LinkHandler;
    void setLinkHandler(const LinkHandler& handler);
    void linkOpened(const std::wstring& url, bool fromUser);

    // Opens a tab at url (empty for a blank tab); it is shown unless
    // background. May be called from a tab's thread.
    boost::shared_ptr<BrowserTab> openTab(const std::wstring& url, bool background = false);
    void showTab(const boost::shared_ptr<BrowserTab>& tab);
    // Presses the index-th toolbar button of the tab, as a click on it does,
    // when the tab is the shown one; S_FALSE, pressing nothing, when another
    // tab is in front. No tab opens or comes to the front between that look
    // and the press, so the page the module takes as current is the tab's.
    // Otherwise as BrowserTab::pressToolbarButton.
    shim::HRESULT pressToolbarButton(const boost::shared_ptr<BrowserTab>& tab, size_t index = 0);
    // Closes the tab and forgets it (not from a tab's thread).
    void closeTab(const boost::shared_ptr<BrowserTab>& tab);

    // The open tabs in the order they were opened.
    std::vector<boost::shared_ptr<BrowserTab>> tabs() const;
    boost::shared_ptr<BrowserTab> shownTab() const;

    // Waits until every tab, including those opened meanwhile, has run the
    // jobs handed to it; false when one did not answer in time.
    bool settle();
    // Closes every tab.
    void quit();

private:
    Browser() = default;

    // Recursive: an extension may open a tab from within a press.
    mutable std::recursive_mutex mutex_;
    std::vector<BrowserTab::HelperMaker> helpers_;
    BrowserTab::ButtonMaker buttons_;
    LinkHandler linkHandler_;
    std::vector<boost::shared_ptr<BrowserTab>> tabs_;
    boost::shared_ptr<BrowserTab> shown_;
};

} // namespace tesvara::host
