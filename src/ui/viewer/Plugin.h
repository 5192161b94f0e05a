#pragma once

#include "core/utils/sigslot.h"
#include "feeds/WebPagePlugin.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace tesvara {

class DomNode;
class WebPage;

// The browser's top-level window as the platform knows it; opaque here.
typedef void* NativeWindowHandle;

// The application object of the browser plug-in, one per process: it starts
// the process-wide services once, turns the toolbar button, the floating
// launch button and launch requests from page scripts into calls on the
// viewer controller, and stops the periodic services when the last browser
// tab goes. The platform derives from it and publishes the one instance.
//
// Everything but `start` runs on the program's thread.
class Plugin : public sigslot::has_slots<>, public WebPagePlugin {
public:
    virtual ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // The pointer entered a page element (an empty element: it left one).
    // Shows the launch button over an element some handler can launch;
    // otherwise hides it, unless the pointer is on the button itself.
    virtual void elementHovered(WebPage* page, const boost::shared_ptr<DomNode>& element);
    // The pointer left an element of the page: hides the button when it
    // stands for an element of that page; any other page changes nothing.
    void elementLeft(WebPage* page) override;

    // The page of the visible browser tab, or null.
    virtual WebPage* currentPage() = 0;
    // Opens the URL in a new tab (in front or behind) or in the current tab.
    virtual void openUrl(const std::wstring& url, bool newTab, bool foreground) = 0;
    // The full path of a file in the program's folder.
    virtual std::wstring resourcePath(const std::wstring& name) = 0;
    // The browser's top-level window.
    virtual NativeWindowHandle parentWindow() = 0;
    // Offers a downloaded update to the user; the base does nothing.
    virtual void offerUpdate(const std::wstring& version, const std::wstring& url,
                             const std::wstring& signature);

    // Called once, by the platform, on the thread that published the object:
    // starts the services (waiting for them when that is not the program's
    // thread) and takes the launch button's clicks.
    void start();
    // The last browser tab went: stops the periodic background services.
    void shutdown();

    // The toolbar button: shows the page's feed (none without a page).
    void openCurrentPage(WebPage* page);
    // A page script's or the export's launch: shows the syndication feed at
    // `url`; when both `itemKey` and `itemValue` are given, the item whose
    // property `itemKey` equals `itemValue` ("uid": its id) is selected once
    // it loads.
    void launchFromFeed(const std::wstring& url, const std::wstring& itemKey,
                        const std::wstring& itemValue);
    // The launch button's click: shows the hovered element's feed with its
    // item selected; nothing while no element is hovered.
    void launchButtonClicked();

    // The page and element the launch button stands for; null and empty
    // while it stands for none.
    WebPage* hoveredPage() const { return hoveredPage_; }
    const boost::shared_ptr<DomNode>& hoveredElement() const { return hoveredElement_; }

    // The published plug-in; null until the platform publishes one.
    static Plugin* instance();

protected:
    Plugin();

    // Publishes `candidate` when no plug-in is published yet; returns the
    // published one (the candidate, or the one that was there first). Any
    // thread. The published object is never replaced.
    static Plugin* publish(Plugin* candidate);

private:
    void forgetHovered();

    WebPage* hoveredPage_ = nullptr;
    boost::shared_ptr<DomNode> hoveredElement_;
};

} // namespace tesvara
