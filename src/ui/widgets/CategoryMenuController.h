#pragma once

#include <boost/function.hpp>

#include <string>

namespace tesvara {

// Loads the category menus, in its least form: it remembers the menu asked
// for and the completion to call with a chosen category's URL; nothing is
// fetched. Program's thread only.
class CategoryMenuController {
public:
    typedef boost::function<void(const std::wstring&)> Completion;

    // An empty URL hides the menu.
    void loadMenu(const std::wstring& url, const Completion& completion);

    const std::wstring& currentUrl() const { return url_; }
    const Completion& completion() const { return completion_; }

private:
    std::wstring url_;
    Completion completion_;
};

} // namespace tesvara
