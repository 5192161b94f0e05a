#pragma once

#include <boost/shared_ptr.hpp>

#include <string>

namespace tesvara {

class AdPanel;
class ContentFeed;
class ContentItem;
class DragInfo;
class Layer2D;
class SendPanel;
struct Vec2;

// What the widgets ask of the viewer: the selected item, a feed to show,
// starting a drag, the account menu's view, going back, leaving for a web
// page, send panels, the advertisement panel and the usage counts of its
// clicks.
// The viewer's controller implements it; instance() is the controller, made
// on first use. Program's thread only.
class ViewerServices {
public:
    static ViewerServices* instance();

    // The first selected item; empty when nothing is selected.
    virtual boost::shared_ptr<ContentItem> selectedItem() const = 0;
    // Shows the feed in the viewer.
    virtual void openFeed(const boost::shared_ptr<ContentFeed>& feed) = 0;
    // Starts a drag from any source: the drag pane takes the image layer and
    // the payloads, and the window's mouse capture moves to it.
    virtual void beginDrag(Layer2D* image, DragInfo* info) = 0;
    // Switches the account menu's open view; 0 closes it.
    virtual void showAccountMenuView(int kind) = 0;
    // The previous feed of the viewer's history.
    virtual void goBack() = 0;
    // Opens an http or https page in the browser and leaves the viewer.
    virtual void openInBrowser(const std::wstring& url, bool newTab, bool foreground) = 0;
    // A new send panel of the panel container near the point; none when it
    // holds the most it may.
    virtual SendPanel* openSendPanel(const Vec2& point) = 0;
    // The panel container's advertisement panel.
    virtual AdPanel* adPanel() = 0;

    enum AdClick { AdThumbClick, ShareFeedbackClick, ShareTesvaraClick, EnableClick };
    // One more click of that kind in the usage statistics.
    virtual void countAdClick(AdClick click) = 0;
    // The viewer is being left by that method (5: the advertisement's links).
    virtual void recordExit(int method) = 0;
    // A sentence for the user in the notification panel, with the atlas
    // name of its icon.
    virtual void showNotice(const std::wstring& text, const char* icon) = 0;

    // Opens a page of one of the product's own sites in a new tab in front,
    // as openInBrowser does. An empty URL means the site is not configured:
    // a notice says so in words ("No " + site + " is configured.") and the
    // viewer stays.
    void openSitePage(const std::wstring& url, const std::wstring& site)
    {
        if (url.empty())
            showNotice(L"No " + site + L" is configured.", "icon.servererr");
        else
            openInBrowser(url, true, true);
    }

protected:
    virtual ~ViewerServices() {}
};

} // namespace tesvara
