#pragma once

// The process's plug-in object in a test program, published on first use:
//
//   tesvara::test::TestPlugin& plugin = tesvara::test::TestPlugin::published();
//   plugin.elementHovered(&page, element);
//
// The browser's own operations only record what they were asked.

#include "core/utils/TextUtils.h"
#include "support/Fixtures.h"
#include "ui/viewer/Plugin.h"

#include <string>
#include <vector>

namespace tesvara::test {

class TestPlugin : public Plugin {
public:
    struct OpenedUrl {
        std::wstring url;
        bool newTab;
        bool foreground;
    };

    // Publishes the one test plug-in of the program; fails the program when
    // another plug-in was published first.
    static TestPlugin& published();

    WebPage* currentPage() override { return current; }
    void openUrl(const std::wstring& url, bool newTab, bool foreground) override
    {
        opened.push_back(OpenedUrl{url, newTab, foreground});
    }
    // The files the build installs beside the module.
    std::wstring resourcePath(const std::wstring& name) override { return fromUtf8(outputPath(toUtf8(name))); }
    NativeWindowHandle parentWindow() override { return nullptr; }
    struct Offer {
        std::wstring version;
        std::wstring url;
        std::wstring signature;
    };
    void offerUpdate(const std::wstring& version, const std::wstring& url, const std::wstring& signature) override
    {
        offers.push_back(Offer{version, url, signature});
    }

    WebPage* current = nullptr;
    std::vector<OpenedUrl> opened;
    std::vector<Offer> offers;

private:
    TestPlugin() {}
};

} // namespace tesvara::test
