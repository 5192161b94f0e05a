#pragma once

#include "core/msg/MessageManager.h"
#include "core/utils/sigslot.h"
#include "feeds/ContentFeedStack.h"
#include "feeds/FeedViewer.h"
#include "render/Bitmap.h"
#include "ui/widgets/ViewerServices.h"

#include <boost/shared_ptr.hpp>
#include <boost/smart_ptr/owner_less.hpp>

#include <memory>
#include <vector>
#include <string>

namespace tesvara {

class AdPanel;
class CategoryMenuController;
class ContentFeed;
class ContentItem;
class ContentLayer;
class DragInfo;
class DragPane;
class HudLayer;
class Layer2D;
class MainLayer;
class NotificationPanel;
class PanelContainer;
class SearchProvider;
class SlideshowController;
class UIControllerDragEventListener;
class Window;

// What changed in the controller, carried by UIController::navEvent.
enum NavEvent {
    NavFeedReplaced = 0, // the current feed was replaced
    NavFeedUpdated = 1,  // the current feed reported new items
    NavSelectionChanged = 2,
};

// The one controller of the full-screen viewer: it owns the viewer window and
// its layer tree, holds the current feed, the feed history and the selection,
// decides what the status and notification panels say when a feed arrives,
// proves empty or cannot be had, and broadcasts what changed. Made on first
// use and kept until the process ends. Program's thread only.
class UIController : public sigslot::has_slots<>, public FeedViewer, public ViewerServices {
public:
    typedef boost::shared_ptr<ContentFeed> FeedPtr;
    typedef boost::shared_ptr<ContentItem> ItemPtr;
    // In the order the items were selected, so that the first, which is the
    // selected item, stays the same when another is added (an order by
    // address would make it depend on where the items were allocated).
    typedef std::vector<ItemPtr> Selection;

    sigslot::signal2<UIController*, NavEvent> navEvent;
    sigslot::signal1<UIController*> fitToScreenChanged;
    // The viewer became visible from not shown, or was closed.
    sigslot::signal1<UIController*> visibilityChanged;

    // The singleton. The first call publishes it before the views are built,
    // so that the views reach the controller through this call.
    static UIController* instance();

    // --- Feeds -----------------------------------------------------------------
    // Shows the viewer on a feed (the road of every launch). An empty feed, or
    // one known to be empty, brings the fallback.
    void showFeed(const FeedPtr& feed, bool resetHud);
    // A launch: from a browser page (its toolbar button, a launch button
    // over one of its pictures), or from a feed's address alone (a page
    // script, the module's export). Only a page's launch falls back on the
    // Discover feed, and only it is told that "the current browser page" is
    // not enabled, when the page's feed failed or holds nothing; a feed
    // launched by its address that failed or holds nothing says only that,
    // in the status panel. The road holds until the next launch.
    void launch(const FeedPtr& feed, bool fromPage);
    // showFeed(feed, true).
    void openFeed(const FeedPtr& feed) override;
    // Makes a feed current (and pushes it on the history) without touching the
    // window; nothing when it is current already.
    void setFeed(const FeedPtr& feed);
    // The same, under the name the feed readers' tests know.
    void setCurrentFeed(const FeedPtr& feed) { setFeed(feed); }
    // A new syndication feed for url, current on the wall with the category
    // menu shown: the completion of the discovery menu.
    void openRssFeed(const std::wstring& url);
    // Loads the channel directory into the category menu, which then opens its
    // default channel; false when the directory is already the loaded menu.
    // Without a channel directory it says so in a notice and loads nothing.
    bool showDiscoveryMenu();

    // --- Search ----------------------------------------------------------------
    // The search field's Enter: the provider's feed of the terms on the wall,
    // or, for a category-menu provider, its menu, whose chosen template then
    // makes the feed. No provider does nothing; a provider that makes no
    // feed is an empty result.
    void search(SearchProvider* provider, const std::wstring& terms);
    // The feed of a category's template, "{searchTerms}" replaced by the
    // field's text; only an http or https address makes one.
    void searchWithTemplate(SearchProvider* provider, const std::wstring& queryTemplate);

    // The feed the viewer shows; empty when none.
    const FeedPtr& currentFeed() const override { return feed_; }

    // --- History ---------------------------------------------------------------
    // Rebuilds and shows the entry's feed, then restores its item and search.
    void navigate(const ContentFeedState& state);
    void goBack() override;
    void goForward();
    void reload();
    // Back from the browser: reloads the current history entry, or says
    // that what the user left cannot be opened again.
    void returnToViewer();
    ContentFeedStack& history() { return history_; }

    // --- Selection -------------------------------------------------------------
    // With add false the item replaces the selection; an empty item clears it.
    void selectItem(const ItemPtr& item, bool add) override;
    void clearSelection();
    // The next (previous) loaded item; with wrap, from the last (first)
    // loaded item to the first (last).
    void selectNext(bool wrap);
    void selectPrevious(bool wrap);
    // Selects the remembered pending item once the feed holds it.
    void selectPendingItem(const FeedPtr& feed);
    bool hasNext() const;
    bool hasPrevious() const;
    // The first selected item; empty when nothing is selected.
    ItemPtr selectedItem() const override;
    const Selection& selection() const { return selection_; }
    const std::wstring& pendingItemId() const { return pendingItemId_; }

    // --- Leaving the viewer ----------------------------------------------------
    // Opens an http or https link in the browser (and "file:" links of items
    // of a local folder), closes the viewer and shows the return button. Any
    // other link does nothing.
    void openInBrowser(const std::wstring& url, bool newTab, bool foreground) override;
    void minimize();
    // Hides and closes the window and releases the feed; nothing when closed.
    void close();
    // Times close was asked for, with or without a window.
    int closeCount() const { return closeCount_; }
    // The window exists and reports itself visible.
    bool isVisible() const;
    bool returnedToBrowser() const { return returnedToBrowser_; }

    // --- Settings --------------------------------------------------------------
    // Persisted as "DetailFitToScreen" ("1" or "0") in the preferences.
    void setDetailFitToScreen(bool value);
    bool detailFitToScreen() const { return detailFitToScreen_; }
    void setVideoVolume(double volume) { videoVolume_ = volume; }
    double videoVolume() const { return videoVolume_; }
    // The current feed came from a search: an empty result says so instead of
    // the fallback.
    bool isSearching() const { return searching_; }

    // --- Views -----------------------------------------------------------------
    Window* window() const { return window_; }
    MainLayer* mainLayer() const { return mainLayer_; }
    ContentLayer* contentLayer() const;
    HudLayer* hudLayer() const;
    PanelContainer* panelContainer() const;
    NotificationPanel* notificationPanel() const;
    DragPane* dragPane() const;

    // --- Drag ------------------------------------------------------------------
    // Drags an item with its picture out of the wall, the detail view or the
    // thumbnail strip. Signed in, with no account view open, the People view
    // opens for the drop and closes when the drag ends.
    void dragItem(const ItemPtr& item, const BitmapRef& bitmap);
    // Starts a drag from any source: the window's mouse capture moves to the
    // drag pane, which takes the image layer and the payloads.
    void beginDrag(Layer2D* image, DragInfo* info) override;
    void showAccountMenuView(int kind) override;
    SendPanel* openSendPanel(const Vec2& point) override;
    AdPanel* adPanel() override;
    // Into the usage statistics.
    void countAdClick(AdClick click) override;
    void showNotice(const std::wstring& text, const char* icon) override;
    void recordExit(int method) override;
    SlideshowController* slideshow() const { return slideshow_.get(); }
    CategoryMenuController* categoryMenuController() const { return categoryMenuController_.get(); }

    // The channel directory loaded by the discovery menu, on the maker's
    // discovery service: the setting "ChannelServer" of the domain
    // "UIController" (a host, or an http or https origin), with no built-in
    // value. Empty when it is not set.
    static std::wstring channelDirectoryUrl();
    // The notices of a Discover menu and a category menu whose service is
    // not configured.
    static const wchar_t* const kNoDiscoverService;
    static const wchar_t* const kNoCategoryService;
    // The notice of a way back to a feed that cannot be rebuilt.
    static const wchar_t* const kCannotReopen;
    // What the viewer says of a link it does not open.
    static const wchar_t* const kLocalLinkRefused;
    static const wchar_t* const kOtherLinkRefused;

private:
    UIController();
    ~UIController() override;
    UIController(const UIController&) = delete;
    UIController& operator=(const UIController&) = delete;

    void buildViews();
    void onNewMessages(const MessageManager::Notifications& added);
    void onFeedUpdated(const FeedPtr& feed);
    void pushHistory(const FeedPtr& feed);
    void rememberPosition();
    // What the viewer shows in place of a feed it does not have: the
    // previous feed after a return from the browser, else the Discover
    // feed, each with a notice that the browser page is not enabled. After
    // a page's own feed failed or held nothing the page is enabled: the
    // words already said why, and no notice follows them.
    void showFallback(bool afterPageFeed = false);
    // The status panel's words for a feed that holds nothing: why it failed,
    // or that it is empty, naming a folder as a folder.
    void showWhyEmpty(const ContentFeed& feed);
    // Takes an entry with the history step and shows it.
    void reopen(bool (ContentFeedStack::*step)(ContentFeedState&));
    // Shows the entry's feed, already rebuilt (or empty), then restores its
    // item and search.
    void showEntry(const ContentFeedState& state, const FeedPtr& feed);
    void updateNavButtons();
    // The wall shows a search's feed (made by the caller) and the status box
    // says so; an empty feed says there are no results.
    void showSearchFeed(SearchProvider* provider, const std::wstring& terms, const FeedPtr& feed);
    // Closes the viewer by a posted job, with the return button shown.
    void leaveForBrowser();
    // Back in the browser, with the return button shown.
    void armReturnButton();
    // The feed may still hold items: it holds some, or a bound is still open.
    static bool mayHoldItems(const ContentFeed& feed);
    // Why the link is not opened, in words; empty for http and https, and
    // for "file:" from an item or feed of a local folder.
    static std::wstring linkRefusal(const std::wstring& url, const ItemPtr& item, const FeedPtr& feed);

    FeedPtr feed_;
    Selection selection_;
    ContentFeedStack history_;
    std::wstring pendingItemId_;
    bool searching_ = false;
    std::unique_ptr<CategoryMenuController> categoryMenuController_;
    std::unique_ptr<SlideshowController> slideshow_;
    Window* window_ = nullptr;
    // Built once and kept, like the controller, until the process ends.
    MainLayer* mainLayer_ = nullptr;
    std::unique_ptr<UIControllerDragEventListener> dragListener_;
    double videoVolume_ = 1.0;
    bool detailFitToScreen_ = false;
    bool returnedToBrowser_ = false;
    // Whether the last launch came from a browser page (see launch).
    bool fromPage_ = true;
    // Whether the return button was last shown rather than taken down.
    bool returnButtonArmed_ = false;
    bool showPending_ = false;
    // Set while the way back shows its entry: a feed that cannot be rebuilt,
    // or is known to hold nothing, is said to be gone instead of replaced by
    // the fallback.
    bool returning_ = false;
    // The feed the viewer was left on has no history entry of its own.
    bool leftUnrecorded_ = false;
    int closeCount_ = 0;

    friend class UIControllerDragEventListener;
    bool dragOpenedPeople_ = false;
};

} // namespace tesvara
