#pragma once

// The desktop's URL opener replaced, for the life of the object, by a
// recorder of the URLs it was given:
//
//   tesvara::test::DesktopOpens desktop;
//   ... // code that falls back to the desktop
//   EXPECT_EQ(desktop.urls, std::vector<std::string>{"http://example.com/"});

#include "platform/shim/shell/UrlOpener.h"

#include <string>
#include <vector>

namespace tesvara::test {

class DesktopOpens {
public:
    DesktopOpens()
    {
        shim::setProgramStarter([this](const std::vector<std::string>& arguments) {
            urls.push_back(arguments.back());
            return true;
        });
    }
    ~DesktopOpens() { shim::setProgramStarter(shim::ProgramStarter()); }
    DesktopOpens(const DesktopOpens&) = delete;
    DesktopOpens& operator=(const DesktopOpens&) = delete;

    std::vector<std::string> urls;
};

} // namespace tesvara::test
