/*
 * Loads category menus by URL, shows them and passes the chosen category's URL on. loadMenu()
 * takes a menu from the cache or starts a request; onStateChange() parses the finished answer into
 * the cache, and both paths meet in setItems(). itemChosen() serves the user's clicks and the
 * opening of the remembered row alike, and writes the choice back to the cached menu. url_ is the
 * cache key for storing and looking up, so it must be set before setItems() runs.
 */
#include "ui/widgets/CategoryMenuController.h"

#include "core/utils/DomDocument.h"
#include "core/utils/Url.h"
#include "core/utils/logging/LogStatement.h"
#include "ui/widgets/ViewerServices.h"

namespace tesvara {

CategoryMenuController::CategoryMenuController(CategoryMenu& menu) : menu_(menu)
{
    menu_.setListener(this);
}

CategoryMenuController::~CategoryMenuController()
{
    releaseRequest();
    // The menu is only referenced and must outlive the controller; detaching keeps it from calling
    // a deleted listener.
    menu_.setListener(nullptr);
}

void CategoryMenuController::releaseRequest()
{
    if (!request_)
        return;
    request_->release();
    request_ = nullptr;
}

void CategoryMenuController::loadMenu(const std::wstring& url, const Completion& completion)
{
    releaseRequest();
    completion_ = completion;
    url_ = url;
    if (url.empty()) {
        menu_.hide();
        return;
    }
    const auto cached = cache_.find(url);
    if (cached != cache_.end())
        setItems(cached->second);
    else
        requestMenu(url);
}

void CategoryMenuController::requestMenu(const std::wstring& url)
{
    releaseRequest();
    answeredStatus_ = 0;
    HttpRequest* request = HttpRequest::create(L"GET", url);
    if (!request) {
        loadFailed(L"the request could not be made");
        return;
    }
    // Stored before start(), because onStateChange() ignores any request other than request_.
    request_ = request;
    request_->setListener(this);
    if (!request_->start()) {
        releaseRequest();
        loadFailed(L"the request could not be started");
    }
}

void CategoryMenuController::loadFailed(const std::wstring& cause)
{
    TLOG_ERROR << "category menu not loaded, " << cause << ": " << Url(url_).withoutQuery();
    if (failureHandler_)
        failureHandler_(cause);
}

void CategoryMenuController::stateChanged(HttpRequest* request)
{
    onStateChange(request);
}

bool CategoryMenuController::readItems(HttpRequest* request, Menu& menu)
{
    const boost::shared_ptr<DomDocument> document = request->responseDocument(false);
    if (!document)
        return false;
    for (const boost::shared_ptr<DomNode>& element : document->getElementsByTagName(L"item")) {
        MenuItem item;
        item.title = element->getAttribute(L"title");
        // A category is opened as a feed: only a web address counts.
        item.url = element->getAttribute(L"url");
        if (!isWebUrl(item.url))
            item.url.clear();
        // The index is taken before the push, so it is this item's own; with several defaults the
        // last one wins.
        if (!element->getAttribute(L"default").empty())
            menu.selected = static_cast<int>(menu.items.size());
        menu.items.push_back(item);
    }
    return !menu.items.empty();
}

void CategoryMenuController::onStateChange(HttpRequest* request)
{
    if (request != request_)
        return;
    if (request->state() == HttpRequest::HeadersReceived)
        request->statusCode(answeredStatus_);
    if (request->state() != HttpRequest::Complete)
        return;
    int32_t status = 0;
    request->statusCode(status);
    const bool answered = status == 200 || status == 0;
    const bool empty = request->responseBody().empty();
    const std::wstring reason = request->failureReason();
    Menu menu;
    const bool filled = answered && readItems(request, menu);
    // Released before any handler runs: a completion or failure handler may call loadMenu() and
    // start a new request, which a later release here would cancel. What is needed from the answer
    // has been copied out by now.
    releaseRequest();
    // A menu that came to nothing is not kept, so the next load asks again.
    if (!filled) {
        if (!answered)
            loadFailed(HttpRequest::failureCause(answeredStatus_, reason));
        else if (empty)
            loadFailed(L"the menu is empty");
        else
            loadFailed(L"the menu holds no categories or could not be read as XML");
        return;
    }
    Menu& entry = cache_[url_] = menu;
    setItems(entry);
}

void CategoryMenuController::setItems(Menu& menu)
{
    menu_.clearItems();
    // The ids are positions in menu.items, which is how itemChosen() finds the URL again.
    for (size_t i = 0; i < menu.items.size(); ++i)
        menu_.addItem(menu.items[i].title, static_cast<int>(i));
    menu_.show();
    menu_.setSelected(menu.selected);
    // setSelected() does not call the listener, so the remembered row is opened here directly.
    if (menu.selected != -1)
        itemChosen(&menu_, menu.selected);
}

void CategoryMenuController::itemChosen(CategoryMenu*, int itemId)
{
    const auto entry = cache_.find(url_);
    // Rows of another menu still shown while this one loads.
    if (entry == cache_.end() || itemId < 0 || itemId >= static_cast<int>(entry->second.items.size()))
        return;
    entry->second.selected = itemId;
    // A copy, since the completion may load another menu or replace this entry.
    const std::wstring url = entry->second.items[static_cast<size_t>(itemId)].url;
    if (completion_)
        completion_(url);
    ViewerServices::instance()->showAccountMenuView(0);
}

const CategoryMenuController::Menu* CategoryMenuController::cachedMenu(const std::wstring& url) const
{
    const auto found = cache_.find(url);
    return found == cache_.end() ? nullptr : &found->second;
}

} // namespace tesvara
