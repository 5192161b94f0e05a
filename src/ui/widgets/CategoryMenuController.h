#pragma once

#include "core/utils/HttpRequest.h"
#include "ui/widgets/CategoryMenu.h"

#include <boost/function.hpp>

#include <map>
#include <string>
#include <vector>

namespace tesvara {

// Fills the category menu from category XML documents: every "item" element
// is a row (its "title" shown, its "url" handed back when chosen), and an
// item with a non-empty "default" is chosen at once. Each menu URL's rows and
// last choice are kept for the process, so a menu shown again needs no
// request. At most one request runs. Program's thread only.
class CategoryMenuController : public CategoryMenu::Listener, public HttpRequest::Listener {
public:
    typedef boost::function<void(const std::wstring&)> Completion;
    // Told why a menu could not be loaded, in words.
    typedef boost::function<void(const std::wstring&)> FailureHandler;

    struct MenuItem {
        std::wstring title;
        std::wstring url;
    };
    struct Menu {
        std::vector<MenuItem> items;
        int selected = -1;
    };

    // Becomes the menu's listener.
    explicit CategoryMenuController(CategoryMenu& menu);
    ~CategoryMenuController() override;
    CategoryMenuController(const CategoryMenuController&) = delete;
    CategoryMenuController& operator=(const CategoryMenuController&) = delete;

    // Shows the menu of the URL, from the cache or fetched, and calls the
    // completion with the URL of each category chosen. An empty URL hides the
    // menu. A running request is cancelled.
    void loadMenu(const std::wstring& url, const Completion& completion);
    // Starts the "GET" of the URL.
    void requestMenu(const std::wstring& url);
    // Fills the menu and opens its selected category, if any.
    void setItems(Menu& menu);

    // CategoryMenu::Listener.
    void itemChosen(CategoryMenu* menu, int itemId) override;
    // HttpRequest::Listener.
    void stateChanged(HttpRequest* request) override;
    // The same, under its own name.
    void onStateChange(HttpRequest* request);

    void setFailureHandler(const FailureHandler& handler) { failureHandler_ = handler; }

    const std::wstring& currentUrl() const { return url_; }
    const Completion& completion() const { return completion_; }
    bool isRequesting() const { return request_ != nullptr; }
    // The cached menu of a URL; null when none.
    const Menu* cachedMenu(const std::wstring& url) const;

private:
    void releaseRequest();
    static bool readItems(HttpRequest* request, Menu& menu);
    // Logs the cause and tells the handler.
    void loadFailed(const std::wstring& cause);

    CategoryMenu& menu_;
    std::wstring url_;
    std::map<std::wstring, Menu> cache_;
    HttpRequest* request_ = nullptr;
    Completion completion_;
    FailureHandler failureHandler_;
    // The status the server answered the running request with; a failed
    // request ends as "not found" whatever it was.
    int32_t answeredStatus_ = 0;
};

} // namespace tesvara
