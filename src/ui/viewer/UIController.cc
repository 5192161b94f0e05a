/*
 * Runs the viewer: it opens and closes the window, puts one feed at a time on the wall, and keeps
 * the selection, the history and the way back from the browser in step with it. Launches and
 * history steps lead to showFeed, searches to showSearchFeed, and both hand the feed to setFeed,
 * which moves the signal connections from the old feed to the new. Items can arrive later, so
 * onFeedUpdated completes what showFeed began: it shows the outcome, selects an awaited item or
 * starts a fallback. Flags such as returnedToBrowser_, fromPage_ and returning_ carry the
 * circumstances between these calls, and their order matters.
 */
#include "ui/viewer/UIController.h"

#include "core/msg/MessageManager.h"
#include "core/msg/login/LoginManager.h"
#include "core/msg/net/TQServerApi.h"
#include "core/utils/Storage.h"
#include "core/utils/HtmlText.h"
#include "core/utils/PlatformServices.h"
#include "core/utils/Regex.h"
#include "core/utils/ServiceAddress.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"
#include "core/utils/ThreadQueue.h"
#include "feeds/ContentFeed.h"
#include "feeds/ContentItem.h"
#include "feeds/LocalFileRule.h"
#include "feeds/RssContentFeed.h"
#include "feeds/SearchProvider.h"
#include "feeds/SearchProviders.h"
#include "render/BitmapSlice.h"
#include "render/Screen.h"
#include "render/Window.h"
#include "stats/EmConfig.h"
#include "stats/LaunchPingUpdater.h"
#include "stats/Stats.h"
#include "stats/StatsStream.h"
#include "stats/StatsStreamUpdater.h"
#include "stats/WelcomeUpdater.h"
#include "ui/viewer/DesktopNotify.h"
#include "ui/viewer/MainLayer.h"
#include "ui/viewer/PanelContainer.h"
#include "ui/viewer/Plugin.h"
#include "ui/viewer/ReturnToTesvara.h"
#include "ui/viewer/SlideshowController.h"
#include "ui/viewer/UIControllerDragEventListener.h"
#include "ui/viewer/WallCell.h"
#include "ui/widgets/CategoryMenuController.h"
#include "ui/widgets/DragImageLayer.h"
#include "ui/widgets/DragInfo.h"
#include "ui/widgets/DragPane.h"
#include "ui/widgets/NotificationPanel.h"

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>

namespace tesvara {

namespace {

// These three name the stored setting; if one changes, a value saved earlier is no longer found
// and the setting reads as off.
const wchar_t* const prefsTable = L"Prefs";
const wchar_t* const prefsGroup = L"LocalConfig";
const wchar_t* const fitToScreenKey = L"DetailFitToScreen";

ContentLayer& content(const UIController* controller)
{
    return *controller->contentLayer();
}

bool wallIsShown(const UIController* controller)
{
    return content(controller).display() == &content(controller).wall;
}

bool detailIsShown(const UIController* controller)
{
    return content(controller).display() == &content(controller).detail;
}

void showWall(UIController* controller)
{
    content(controller).setDisplay(&content(controller).wall, true);
}

} // namespace

const wchar_t* const UIController::kNoDiscoverService = L"No Discover service is configured.";
const wchar_t* const UIController::kNoCategoryService = L"No category service is configured.";
const wchar_t* const UIController::kCannotReopen = L"The pictures you were viewing cannot be opened again.";

// An empty result means that no channel service is configured. showFallback and showDiscoveryMenu
// both test for that before they offer Discover.
std::wstring UIController::channelDirectoryUrl()
{
    const std::wstring origin = ServiceAddress::origin(L"UIController", L"ChannelServer");
    return origin.empty() ? std::wstring() : origin + L"/get_channels.php";
}

FeedViewer* FeedViewer::instance()
{
    return UIController::instance();
}

ViewerServices* ViewerServices::instance()
{
    return UIController::instance();
}

UIController* UIController::instance()
{
    // Published before the views are built: they reach the controller here.
    static UIController* controller = nullptr;
    if (!controller) {
        // The constructor itself must not reach instance(): the pointer is still null until it
        // returns, so a second controller would be built.
        controller = new UIController;
        controller->buildViews();
    }
    return controller;
}

UIController::UIController()
{
    std::wstring value;
    // A missing value, or one other than "1", leaves the setting off. setDetailFitToScreen writes
    // "1" or "0" to match.
    detailFitToScreen_ = Storage::getInstance()->getValue(prefsTable, prefsGroup, fitToScreenKey, value) &&
                         value == L"1";
    MessageManager::getInstance();
    MessageManager::unreadMessagesAdded.connect(this, &UIController::onNewMessages);
    // The messaging client's errors, in the notification panel.
    TQServerApi::setNoticeHook([](const std::wstring& text, const std::string& icon) {
        UIController::instance()->showNotice(text, icon.c_str());
    });
}

UIController::~UIController() {}

// The main layer comes before the menu controller and the drag listener because hudLayer(),
// dragPane() and the other accessors all go through mainLayer_.
void UIController::buildViews()
{
    slideshow_.reset(new SlideshowController);
    mainLayer_ = new MainLayer;
    categoryMenuController_.reset(new CategoryMenuController(hudLayer()->categoryMenu));
    // A menu that fails says so unless the status already tells of the
    // feed: the directory loads at every launch, and its failure must not
    // replace "Loading..." or a feed's own failure.
    categoryMenuController_->setFailureHandler(
        [this](const std::wstring&) {
            if (isVisible() && hudLayer()->status.fadeTarget() == 0.0f)
                hudLayer()->status.showLoadFailed(L"menu");
        });
    dragListener_.reset(new UIControllerDragEventListener(this, *dragPane()));
    // A notice gives way to the search field as it opens.
    notificationPanel()->setSearchOpenSignal(&hudLayer()->upperBar.search.expandedChanged);
}

ContentLayer* UIController::contentLayer() const
{
    return &mainLayer_->content;
}

HudLayer* UIController::hudLayer() const
{
    return &mainLayer_->hud;
}

PanelContainer* UIController::panelContainer() const
{
    return &hudLayer()->panels;
}

NotificationPanel* UIController::notificationPanel() const
{
    return &hudLayer()->panels.notificationPanel;
}

DragPane* UIController::dragPane() const
{
    return &mainLayer_->dragPane;
}

void UIController::beginDrag(Layer2D* image, DragInfo* info)
{
    DragPane* pane = dragPane();
    // The release then comes to the pane, wherever the pointer is.
    if (pane->window)
        pane->window->setCaptureLayer(pane);
    pane->beginDrag(image, info);
}

void UIController::dragItem(const ItemPtr& item, const BitmapRef& bitmap)
{
    DragInfo* info = new DragInfo;
    info->put(DragInfo::contentItemType, item);
    info->put(DragInfo::imageType, bitmap);
    beginDrag(new DragImageLayer(bitmap), info);
    // Set after the pane's began event, so that only the drag's end closes
    // the view. An open send panel takes the drop itself.
    AccountMenu& accountMenu = hudLayer()->accountMenu;
    // When logged out, or with an account view already open, the drag goes on without opening one,
    // and the view on show is not marked as opened by the drag.
    if (LoginManager::getInstance()->isLoggedIn() && accountMenu.view() == 0 &&
        panelContainer()->sendPanelCount() == 0) {
        dragOpenedPeople_ = true;
        accountMenu.showView(5);
    }
}

void UIController::showAccountMenuView(int kind)
{
    hudLayer()->accountMenu.showView(kind);
}

SendPanel* UIController::openSendPanel(const Vec2& point)
{
    return panelContainer()->openSendPanel(point);
}

AdPanel* UIController::adPanel()
{
    return &panelContainer()->adPanel;
}

void UIController::showNotice(const std::wstring& text, const char* icon)
{
    notificationPanel()->showMessage(text, getUiPart(icon));
}

void UIController::countAdClick(AdClick click)
{
    Stats* stats = Stats::instance();
    switch (click) {
    case AdThumbClick:
        stats->countAdThumbClick();
        break;
    case ShareFeedbackClick:
        stats->countShareFeedbackClick();
        break;
    case ShareTesvaraClick:
        stats->countShareTesvaraClick();
        break;
    case EnableClick:
        stats->countEnableClick();
        break;
    }
}

void UIController::recordExit(int method)
{
    Stats::instance()->recordExit(method);
}

// The desktop notification stands in for the viewer while it is hidden; showFeed takes it down
// again once the window is shown.
void UIController::onNewMessages(const MessageManager::Notifications&)
{
    if (!isVisible())
        DesktopNotify::instance()->show();
}

// False only when no item is loaded and the known range equals the loaded window, so nothing more
// is to come. With a window of 0 to 0, a known range of 0 to 30 gives true because 30 differs from
// 0, while a known range of 0 to 0 gives false. Callers take false as finished and empty.
bool UIController::mayHoldItems(const ContentFeed& feed)
{
    return !feed.items().empty() || feed.knownFirst() != feed.windowFirst() ||
           feed.knownEnd() != feed.windowEnd();
}

// --- Feeds -----------------------------------------------------------------------

void UIController::showFeed(const FeedPtr& feed, bool resetHud)
{
    // Marks the time until the first update, when onFeedUpdated clears it.
    showPending_ = true;
    bool wasHidden = !isVisible();
    // If leaveForBrowser has already posted its close, that job finds this flag cleared and brings
    // the return button back.
    returnButtonArmed_ = false;
    ReturnToTesvara::instance()->hide();
    HudLayer* hud = hudLayer();
    if (resetHud) {
        categoryMenuController_->loadMenu(std::wstring(), CategoryMenuController::Completion());
        hud->shopButton.flags |= Layer::hidden;
        hud->setCategoryMenuVisible(false);
        hud->upperBar.search.field.setText(std::wstring());
    }
    // close() drops the window, so each opening after it makes a new one, on the screen of
    // whatever window is then in the foreground. The layers are kept and become its content again.
    if (!window_) {
        window_ = Window::create(Screen::forForegroundWindow());
        window_->setRootLayer(mainLayer_);
        wasHidden = true;
    }
    window_->show();
    DesktopNotify::instance()->hide();
    LaunchPingUpdater::instance()->setType(WelcomeUpdater::installType());
    LaunchPingUpdater::instance()->start();
    hud->status.hide();

    // The known range decides here, not the loaded items. A feed with a known range of 0 to 40 and
    // a window of 0 to 0 enters this branch: the wall opens at once and the status says it is
    // loading until items arrive.
    if (feed && feed->knownFirst() != feed->knownEnd()) {
        if (returnedToBrowser_)
            notificationPanel()->showPageFeedNotice();
        if (!wallIsShown(this)) {
            Stats::instance()->setMode(1);
            showWall(this);
        }
        if (!feed->items().empty())
            hud->upperBar.setFeedIcon(feed->icon());
        else
            hud->upperBar.clearFeedIcon();
        setFeed(feed);
        if (feed->windowFirst() == feed->windowEnd() && feed->knownFirst() < feed->knownEnd())
            hud->status.showLoading();
    } else if (returning_ && feed) {
        // The way back found what was left emptied or gone (a folder
        // deleted meanwhile): the words stay while the wall is empty, and
        // nothing else is loaded in its place.
        showWhyEmpty(*feed);
    } else if (returning_) {
        // The way back has nothing to show again: it says so, and loads
        // nothing else in its place.
        ThreadQueue::getInstance()->post([this] { showNotice(kCannotReopen, "icon.servererr"); });
    } else if (feed) {
        // A feed known to hold nothing: its words say why. One from a browser
        // page says so of a page that is enabled, and the fallback follows
        // without a notice that it is not.
        showWhyEmpty(*feed);
        if (fromPage_)
            showFallback(true);
    } else {
        showFallback();
    }
    // The branches above and showFallback read this flag, so it is cleared only after them.
    returnedToBrowser_ = false;
    // Sent only when the viewer comes into view; showing another feed in a visible window sends
    // nothing.
    if (wasHidden)
        visibilityChanged.emit(this);
}

void UIController::launch(const FeedPtr& feed, bool fromPage)
{
    // Stored before showFeed reads it, and kept for onFeedUpdated, which may learn only later that
    // the page's feed is empty.
    fromPage_ = fromPage;
    showFeed(feed, true);
}

void UIController::openFeed(const FeedPtr& feed)
{
    showFeed(feed, true);
}

// Replaces the current feed, or leaves none when given null. Feeds are compared by pointer, so
// passing the current one again changes neither the history nor the connections, while a new
// object for the same address counts as a new feed.
void UIController::setFeed(const FeedPtr& feed)
{
    if (feed == feed_)
        return;
    // Holds the old feed through the call: feed_ lets go of it below, yet it is still needed for
    // the stop near the end.
    const FeedPtr old = feed_;
    // This must come before clearSelection, which removes the selected item it reads, and before
    // pushHistory, after which the old feed's place would be written into the new feed's entry.
    // goBack and goForward record the place themselves before they step.
    rememberPosition();
    clearSelection();
    if (old) {
        old->updated.disconnect(this);
        old->iconChanged.disconnect(this);
    }
    if (feed) {
        feed->updated.connect(this, &UIController::onFeedUpdated);
        feed->iconChanged.connect(this, &UIController::onFeedUpdated);
        pushHistory(feed);
    }
    feed_ = feed;
    // The old wall's end is logged before the sampling is decided anew, so that it still falls
    // under the old feed's choice.
    StatsStream::instance()->logEndWall();
    navEvent.emit(this, NavFeedReplaced);
    // The stream's sampling for the new feed, before its first event.
    if (feed)
        EmConfig::instance()->decideSampling(feed->url());
    else
        EmConfig::instance()->clearSampling();
    if (feed)
        StatsStream::instance()->logStartWall(feed->url());
    if (old)
        old->stop();
    // A replaced feed ends the search it came from; showSearchFeed sets the flag again after its
    // own call.
    searching_ = false;
}

void UIController::pushHistory(const FeedPtr& feed)
{
    history_.push(ContentFeedState(*feed));
    updateNavButtons();
}

void UIController::updateNavButtons()
{
    hudLayer()->upperBar.setNavEnabled(!history_.isAtFirst(), !history_.isAtLast());
}

// A selected item takes precedence over the wall's centre. If it lacks a feed address or an id,
// nothing is recorded, and the centre cell is not tried in its place.
void UIController::rememberPosition()
{
    if (const ItemPtr selected = selectedItem()) {
        const std::wstring& feedUri = selected->getString(L"feedUri");
        const std::wstring& id = selected->getString(L"id");
        if (!feedUri.empty() && !id.empty())
            history_.updateCurrent(feedUri, id);
        return;
    }
    // Without a selection the wall's centre cell marks the page; the history
    // restores places by page, so no item id is kept.
    if (!wallIsShown(this))
        return;
    if (WallCell* cell = contentLayer()->wall.centreVisibleCell()) {
        const std::wstring& feedUri = cell->item()->getString(L"feedUri");
        if (!feedUri.empty())
            history_.updateCurrent(feedUri, L"");
    }
}

// Connected to both updated and iconChanged, so it may run many times for one feed and its steps
// must bear repeating. Listeners hear of the update first, before selectPendingItem may select one
// of the new items.
void UIController::onFeedUpdated(const FeedPtr& feed)
{
    navEvent.emit(this, NavFeedUpdated);
    HudLayer* hud = hudLayer();
    if (mayHoldItems(*feed)) {
        if (showPending_ && returnedToBrowser_)
            notificationPanel()->showPageFeedNotice();
        hud->status.hide();
        selectPendingItem(feed);
    } else {
        // Finished empty: its history entry goes at the next push.
        history_.bad = true;
        if (searching_ && feed->loadFailure().empty()) {
            hud->status.showNoResults();
        } else if (searching_) {
            // A search that found no server is no empty answer.
            hud->status.showLoadFailed(L"feed", feed->loadFailureCause());
        } else {
            // Said before the fallback: offline no discovery feed arrives
            // to take "Loading..." down. A feed launched by its address has
            // no browser page behind it, and its words are all there is to
            // say.
            showWhyEmpty(*feed);
            if (fromPage_)
                showFallback(true);
        }
    }
    // Only the first update after showFeed may give the page-feed notice; clearing both flags
    // keeps later ones from repeating it.
    if (showPending_) {
        returnedToBrowser_ = false;
        showPending_ = false;
    }
    hud->upperBar.setFeedIcon(feed->icon());
}

void UIController::showWhyEmpty(const ContentFeed& feed)
{
    StatusPanel& status = hudLayer()->status;
    const wchar_t* kind = feed.source() == ContentSourceLocalFile ? L"folder" : L"feed";
    // A feed that loaded and kept no item did not fail.
    if (feed.loadFailure().empty()) {
        status.showNothingToShow(kind);
        noteFeedShownEmpty(feed.url());
    } else
        status.showLoadFailed(kind, feed.loadFailureCause());
}

// Chooses what to offer when there is no feed to show: the previous view if the user had left for
// the browser, else the Discover menu if a directory is configured, else only a notice. With
// afterPageFeed the status has already said why the feed is empty, so the notice is dropped but
// the replacement still follows. That replacement is posted from inside the notice's job, so it
// starts only after the notice has been given.
void UIController::showFallback(bool afterPageFeed)
{
    // Decided now: the caller clears returnedToBrowser before the jobs run.
    ThreadQueue* queue = ThreadQueue::getInstance();
    if (returnedToBrowser_) {
        queue->post([this, afterPageFeed] {
            if (!afterPageFeed)
                notificationPanel()->showPreviousFeedNotice();
            ThreadQueue::getInstance()->post([this] { returnToViewer(); });
        });
    } else if (channelDirectoryUrl().empty()) {
        // No Discover feed to offer in its place.
        if (!afterPageFeed)
            queue->post([this] { notificationPanel()->showNoDiscoverFeedNotice(); });
    } else {
        queue->post([this, afterPageFeed] {
            if (!afterPageFeed)
                notificationPanel()->showDiscoverFallbackNotice();
            ThreadQueue::getInstance()->post([this] { showDiscoveryMenu(); });
        });
    }
}

// Called by the category menu with the chosen address. It goes straight to setFeed and not through
// showFeed, so the loaded menu and the text in the search field stay as they are.
void UIController::openRssFeed(const std::wstring& url)
{
    setFeed(boost::make_shared<RssContentFeed>(url));
    hudLayer()->setCategoryMenuVisible(true);
    Stats::instance()->setModeTransitionMethod(5);
    Stats::instance()->setMode(1);
    showWall(this);
}

// Returns false only when the directory's menu is already the current one and nothing had to
// change. True also covers the case where only a notice was shown.
bool UIController::showDiscoveryMenu()
{
    const std::wstring directory = channelDirectoryUrl();
    if (directory.empty()) {
        showNotice(kNoDiscoverService, "icon.servererr");
        return true;
    }
    if (categoryMenuController_->currentUrl() == directory)
        return false;
    categoryMenuController_->loadMenu(directory,
                                      boost::bind(&UIController::openRssFeed, this, boost::placeholders::_1));
    hudLayer()->shopButton.flags |= Layer::hidden;
    hudLayer()->setCategoryMenuVisible(true);
    return true;
}

// --- Search ----------------------------------------------------------------------

void UIController::search(SearchProvider* provider, const std::wstring& terms)
{
    if (!provider)
        return;
    HudLayer* hud = hudLayer();
    hud->setCategoryMenuVisible(false);
    std::wstring menuUrl;
    // A true return means this provider searches through categories: its menu opens and the search
    // waits for a choice. The terms passed in are not used on this path; searchWithTemplate reads
    // the field again when a category is picked.
    if (SearchProviders::categoryMenuUrl(provider->queryTemplate(), menuUrl)) {
        if (menuUrl.empty()) {
            showNotice(kNoCategoryService, "icon.servererr");
            return;
        }
        // The template may come from a downloaded description.
        if (!isWebUrl(menuUrl)) {
            hud->status.showLoadFailed(L"menu");
            return;
        }
        categoryMenuController_->loadMenu(
            menuUrl, boost::bind(&UIController::searchWithTemplate, this, provider, boost::placeholders::_1));
        hud->shopButton.flags &= ~Layer::hidden;
        hud->setShopMenuVisible(true);
        return;
    }
    const FeedPtr feed = provider->createFeed(terms);
    categoryMenuController_->loadMenu(std::wstring(), CategoryMenuController::Completion());
    hud->shopButton.flags |= Layer::hidden;
    showSearchFeed(provider, terms, feed);
    // This must follow showSearchFeed, whose setFeed pushes the entry that the terms belong to.
    // Done earlier, it would mark the page being left as the search. showEntry later restores the
    // terms and the provider from it.
    if (feed)
        history_.setCurrentSearch(ContentFeedState(*feed), terms, hud->upperBar.search.menu.selectedIndex());
}

void UIController::searchWithTemplate(SearchProvider* provider, const std::wstring& queryTemplate)
{
    // The provider may have left the list (the download partner's) since
    // its menu opened.
    if (SearchProviders::instance()->indexOf(provider) < 0)
        return;
    static const Regex searchTerms(L"\\{searchTerms\\}");
    const std::wstring terms = hudLayer()->upperBar.search.field.getText();
    std::wstring encoded = urlEncode(terms);
    // A literal replacement: "$" would start a back-reference.
    for (size_t at = encoded.find(L'$'); at != std::wstring::npos; at = encoded.find(L'$', at + 2))
        encoded.insert(at, 1, L'$');
    const std::wstring url = searchTerms.replace(queryTemplate, encoded);
    // Category templates are downloaded: only web addresses become feeds.
    if (!isWebUrl(url)) {
        hudLayer()->status.showLoadFailed(L"feed");
        return;
    }
    showSearchFeed(provider, terms, boost::make_shared<RssContentFeed>(url));
}

void UIController::showSearchFeed(SearchProvider* provider, const std::wstring& terms, const FeedPtr& feed)
{
    Stats::instance()->setModeTransitionMethod(4);
    Stats::instance()->recordSearch(provider->id(), terms);
    HudLayer* hud = hudLayer();
    if (feed) {
        content(this).setDisplay(&content(this).wall, true);
        hud->upperBar.clearFeedIcon();
        setFeed(feed);
        // Set after setFeed, which clears it. Without it, onFeedUpdated would report an empty
        // result as an empty feed and not as a search without results.
        searching_ = true;
    }
    // Every wall from now on, and the end of this one, count as searches.
    StatsStream::instance()->setModes(L"SEARCH", L"SEARCH");
    hud->status.showSearching(terms, provider->name());
    // A provider that makes no feed found nothing; the current feed stays.
    if (!feed || !mayHoldItems(*feed))
        hud->status.showNoResults();
}

// --- History ---------------------------------------------------------------------

void UIController::navigate(const ContentFeedState& state)
{
    showEntry(state, state.createFeed());
}

void UIController::showEntry(const ContentFeedState& state, const FeedPtr& feed)
{
    showFeed(feed, true);
    // A feed that cannot be rebuilt is never asked for the item.
    if (feed && !state.itemId.empty()) {
        // Tried at once, since the item may already be loaded. If it is not, the id is kept and
        // onFeedUpdated tries again at each update that may bring items.
        pendingItemId_ = state.itemId;
        selectPendingItem(feed);
    }
    // showFeed has emptied the search field, so the terms can be put back only after it. The
    // provider is chosen while the field is still empty.
    if (!state.searchText.empty()) {
        UpperNavLayer& upperBar = hudLayer()->upperBar;
        upperBar.search.field.setText(std::wstring());
        upperBar.search.menu.selectItem(state.searchProviderIndex);
        upperBar.search.field.setText(state.searchText);
    }
}

void UIController::goBack()
{
    // Recorded before the step: once the stack has moved, its current entry is the page being gone
    // to.
    rememberPosition();
    reopen(&ContentFeedStack::back);
}

void UIController::goForward()
{
    rememberPosition();
    reopen(&ContentFeedStack::forward);
}

void UIController::reload()
{
    reopen(&ContentFeedStack::current);
}

// Takes one step in the history and shows the entry it yields; when the step finds none, the view
// stays as it is. The navigating flag is cleared either way, but only after navigate returns,
// because setFeed pushes to the history during that call.
void UIController::reopen(bool (ContentFeedStack::*step)(ContentFeedState&))
{
    ContentFeedState state(ContentSourceBlank, L"", L"", L"", -1);
    if ((history_.*step)(state))
        navigate(state);
    history_.navigating = false;
}

void UIController::returnToViewer()
{
    // Cleared first, or showFeed would take this return for a feed sent from a browser page and
    // show the page-feed notice.
    returnedToBrowser_ = false;
    ContentFeedState state(ContentSourceBlank, L"", L"", L"", -1);
    // When the feed left behind had no address, the history is not asked at all: the state stays
    // blank, the feed is null, and showFeed says that the pictures cannot be opened again.
    const FeedPtr feed = !leftUnrecorded_ && history_.current(state) ? state.createFeed() : FeedPtr();
    leftUnrecorded_ = false;
    // Without a feed to show the viewer comes back all the same, saying why.
    returning_ = true;
    showEntry(state, feed);
    // The flag covers only the call above. An update that arrives later is handled like that of
    // any other feed.
    returning_ = false;
    history_.navigating = false;
}

// --- Selection -------------------------------------------------------------------

void UIController::selectItem(const ItemPtr& item, bool add)
{
    // An item already selected is left alone when adding, or when it is the only one. With A and B
    // selected, choosing B without add goes on and leaves just B.
    if (std::find(selection_.begin(), selection_.end(), item) != selection_.end()) {
        if (add || selection_.size() == 1)
            return;
    }
    if (const ItemPtr selected = selectedItem())
        StatsStream::instance()->logDeselect(selected->getString(L"id"));
    if (item)
        StatsStream::instance()->logSelect(item->getString(L"id"), detailIsShown(this) ? L"DETAIL" : L"WALL");
    if (!add)
        selection_.clear();
    // Null is never stored, so selecting null without add simply empties the selection.
    if (item && std::find(selection_.begin(), selection_.end(), item) == selection_.end())
        selection_.push_back(item);
    navEvent.emit(this, NavSelectionChanged);
}

// An empty selection sends no event. That check also guarantees that selectedItem() is not null
// when the deselection is logged, which must happen before the list is cleared.
void UIController::clearSelection()
{
    if (selection_.empty())
        return;
    StatsStream::instance()->logDeselect(selectedItem()->getString(L"id"));
    selection_.clear();
    navEvent.emit(this, NavSelectionChanged);
}

// Does nothing without a selection. A missing next item is not enough to wrap: the selected item
// must also be the feed's last, and only then does the first one follow.
void UIController::selectNext(bool wrap)
{
    const ItemPtr selected = selectedItem();
    if (!feed_ || feed_->items().empty() || !selected)
        return;
    ItemPtr next = feed_->nextItem(selected);
    if (!next && wrap && selected == feed_->lastItem())
        next = feed_->firstItem();
    if (next)
        selectItem(next, false);
}

void UIController::selectPrevious(bool wrap)
{
    const ItemPtr selected = selectedItem();
    if (!feed_ || feed_->items().empty() || !selected)
        return;
    ItemPtr previous = feed_->previousItem(selected);
    // As in selectNext, wrapping needs the selected item to be the feed's first, not merely one
    // without a predecessor.
    if (!previous && wrap && selected == feed_->firstItem())
        previous = feed_->lastItem();
    if (previous)
        selectItem(previous, false);
}

// Takes no account of wrapping: at the last item it is false, although selectNext(true) would
// still move to the first.
bool UIController::hasNext() const
{
    const ItemPtr selected = selectedItem();
    return feed_ && selected && feed_->nextItem(selected);
}

bool UIController::hasPrevious() const
{
    const ItemPtr selected = selectedItem();
    return feed_ && selected && feed_->previousItem(selected);
}

// The id is dropped only once its item has been found and selected. Until then each update may try
// again; afterwards no update can pull the selection back to it.
void UIController::selectPendingItem(const FeedPtr& feed)
{
    if (pendingItemId_.empty() || !feed)
        return;
    if (const ItemPtr item = feed->itemById(pendingItemId_)) {
        selectItem(item, false);
        pendingItemId_.clear();
    }
}

// The first selected item stands for the whole selection wherever a single one is needed.
UIController::ItemPtr UIController::selectedItem() const
{
    return selection_.empty() ? ItemPtr() : *selection_.begin();
}

// --- Leaving the viewer --------------------------------------------------------

const wchar_t* const UIController::kLocalLinkRefused =
    L"This link leads to a file on this computer, which only the pictures of a local folder may open.";
const wchar_t* const UIController::kOtherLinkRefused =
    L"This link is not a web address (http or https), so it is not opened.";

// An empty result means the link may be opened. The http and https prefixes match in either case,
// and other schemes are refused unless the link is a local file address. For those, either the
// item or the feed being local is enough; with both null the link is refused.
std::wstring UIController::linkRefusal(const std::wstring& url, const ItemPtr& item, const FeedPtr& feed)
{
    if (startsWithIgnoreCase(url, L"http://") || startsWithIgnoreCase(url, L"https://"))
        return std::wstring();
    if (!isLocalFileUrl(url))
        return kOtherLinkRefused;
    const bool local = (item && item->getInt(L"contentSource") == ContentSourceLocalFile) ||
                       (feed && feed->source() == ContentSourceLocalFile);
    return local ? std::wstring() : kLocalLinkRefused;
}

void UIController::openInBrowser(const std::wstring& url, bool newTab, bool foreground)
{
    const ItemPtr selected = selectedItem();
    // A link refused stays in the viewer, which says why.
    const std::wstring refusal = linkRefusal(url, selected, feed_);
    if (!refusal.empty()) {
        showNotice(refusal, "icon.servererr");
        return;
    }
    if (selected)
        StatsStream::instance()->logFollowLink(selected->getString(L"id"));
    if (Plugin* plugin = Plugin::instance())
        plugin->openUrl(url, newTab, foreground);
    leaveForBrowser();
}

void UIController::minimize()
{
    leaveForBrowser();
}

// The return button is armed at once, while the closing waits in the queue. A launch may run
// between the two, so the job checks the button again after the close.
void UIController::leaveForBrowser()
{
    ThreadQueue::getInstance()->post([this] {
        // The history records no feed without an address: the way back
        // must not take the entry before it for it.
        leftUnrecorded_ = feed_ && feed_->url().empty();
        close();
        // A launch that ran before this close took the return button down;
        // the viewer closes all the same, so the way back comes with it.
        if (!returnButtonArmed_)
            armReturnButton();
    });
    armReturnButton();
}

void UIController::armReturnButton()
{
    // The two flags are set together but end apart: showFeed drops returnButtonArmed_ at its
    // start, while returnedToBrowser_ lasts to its end so that the notices and the fallback can
    // read it.
    returnedToBrowser_ = true;
    returnButtonArmed_ = true;
    ReturnToTesvara::instance()->setCallback([this] { returnToViewer(); });
    ReturnToTesvara::instance()->show();
}

void UIController::close()
{
    ++closeCount_;
    if (!window_)
        return;
    // With null, setFeed records the place, disconnects and stops the feed but pushes nothing, so
    // the history's current entry remains the one that returnToViewer reopens.
    setFeed(FeedPtr());
    // Follows setFeed, because rememberPosition can use the wall's centre cell only while the wall
    // is still on display.
    contentLayer()->setDisplay(nullptr, true);
    dragPane()->endDrag();
    // The member is cleared before the window is hidden and closed. Anything that calls back
    // meanwhile finds isVisible() false, and a nested close() returns early.
    Window* window = window_;
    window_ = nullptr;
    window->hide();
    window->close();
    HudLayer* hud = hudLayer();
    hud->setHudHidden(false);
    hud->status.hide();
    hud->metadata.clear();
    notificationPanel()->hide();
    hud->upperBar.search.field.setText(std::wstring());
    StatsStreamUpdater::instance()->start();
    visibilityChanged.emit(this);
}

bool UIController::isVisible() const
{
    return window_ && window_->isVisible();
}

// An unchanged value is neither stored nor announced. The signal goes out last, when listeners can
// already read the new value from the member and from storage.
void UIController::setDetailFitToScreen(bool value)
{
    if (value == detailFitToScreen_)
        return;
    detailFitToScreen_ = value;
    Storage::getInstance()->setValue(prefsTable, prefsGroup, fitToScreenKey, value ? L"1" : L"0");
    fitToScreenChanged.emit(this);
}

} // namespace tesvara
