#pragma once

// A test fixture for the site adapters' handlers on browser pages: live
// pages opened on fixture HTML, and a loopback server that plays the sites'
// hosts (each mapped with `serve`), answering fixture pages by host and
// request target and logging every request.
//
//   serve("www.example.com");
//   pages["www.example.com/results?page=2"] = "sites/example/page2.html";
//   WebPage& page = openPage(L"http://www.example.com/results", html);

#include "core/utils/TextUtils.h"
#include "feeds/ContentFeed.h"
#include "core/utils/DomNode.h"
#include "feeds/RelativePagingContentFeed.h"
#include "feeds/WebPage.h"
#include "platform/shim/net/LoopbackHosts.h"
#include "support/LiveTab.h"
#include "support/LoopbackServer.h"
#include "support/PlatformTesting.h"
#include "support/SiteFixtures.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tesvara::test {

// Names the tests run on both kinds of page after the kind.
inline std::string pageKindTestName(const ::testing::TestParamInfo<PageKind>& param)
{
    return pageKindName(param.param);
}

// What a site feed's parser read from one page.
struct ParsedSitePage {
    boost::shared_ptr<ContentFeed> feed;
    std::vector<ContentFeed::ItemPtr> items;
    std::wstring previous;
    std::wstring next;
};

// A new feed of that class on the URL reads the page; the links start as
// `stale` so that a parser that clears them shows it.
template <class Feed>
ParsedSitePage parseSitePage(PageKind kind, const std::string& html, const std::wstring& url,
                             const std::wstring& stale = std::wstring())
{
    const boost::shared_ptr<Feed> feed = boost::make_shared<Feed>(url);
    ParsedSitePage page;
    page.feed = feed;
    page.previous = page.next = stale;
    EXPECT_TRUE(feed->parsePage(pageDocument(kind, html), url, page.previous, page.next, page.items));
    return page;
}

class SitePageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            std::string host = request.get_header_value("Host");
            host = host.substr(0, host.find(':'));
            const std::string target = host + request.target;
            std::lock_guard<std::mutex> lock(mutex);
            requests.push_back(target);
            const auto found = pages.find(target);
            if (found == pages.end()) {
                response.status = 404;
                return;
            }
            const std::string type = endsWith(found->second, std::string(".xml")) ? "text/xml" : "text/html";
            response.set_content(siteFixture(found->second), type);
        });
        server.start();
    }

    void TearDown() override
    {
        std::vector<boost::weak_ptr<ContentFeed>> watched;
        for (auto& page : open) {
            for (const auto& feed : page->feeds())
                watched.push_back(feed);
            page->close();
        }
        open.clear();
        EXPECT_TRUE(runQueueUntil(queue, [&] {
            for (const auto& feed : watched)
                if (!feed.expired())
                    return false;
            return true;
        }));
        while (queue.waitForJobs(0.05))
            queue.runUntilIdle();
        shim::LoopbackHosts::clear();
    }

    // Requests to the host go to the loopback server.
    void serve(const std::wstring& host) { shim::LoopbackHosts::map(toUtf8(host), server.port()); }

    // A browser page that has received its document: the live page's by
    // default, or the parsed one's.
    WebPage& openPage(const std::wstring& url, const std::string& html, PageKind kind = PageKind::Live)
    {
        open.emplace_back(new WebPage(url, &delegate));
        documents.push_back(pageDocument(kind, html));
        open.back()->setDocument(documents.back());
        return *open.back();
    }

    // The first image of the latest page whose source contains the text.
    boost::shared_ptr<DomNode> image(const std::wstring& srcPart)
    {
        for (const auto& element : documents.back()->getElementsByTagName(L"img"))
            if (contains(element->getAttribute(L"src"), srcPart))
                return element;
        ADD_FAILURE() << "no image " << toUtf8(srcPart);
        return boost::shared_ptr<DomNode>();
    }

    // Runs the program's thread, letting the test clock pass the waits
    // between loads, until the feed knows its last item and loads nothing.
    bool loadAll(const boost::shared_ptr<ContentFeed>& feed)
    {
        auto paging = boost::dynamic_pointer_cast<RelativePagingContentFeed>(feed);
        if (!paging)
            return false;
        paging->ensureRange(IndexRange(0, 100));
        return runQueueUntil(queue, [&] {
            if (paging->isLoadScheduled()) {
                clock.step(0.5);
                return false;
            }
            return !paging->isLoading() && paging->knownEnd() != INT_MAX;
        });
    }

    std::vector<std::string> requested()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return requests;
    }

    static std::vector<std::wstring> property(const ContentFeed& feed, const wchar_t* key)
    {
        std::vector<std::wstring> out;
        for (const auto& item : feed.items())
            out.push_back(item->getString(key));
        return out;
    }

    struct Delegate : WebPage::Delegate {
        int calls = 0;
        void pageSupportChanged(WebPage*) override { ++calls; }
    };

    ManualThreadQueue queue;
    TestClock clock;
    Delegate delegate;
    // Fixture names by host and request target.
    std::map<std::string, std::string> pages;
    std::mutex mutex;
    std::vector<std::string> requests;
    LoopbackServer server;
    std::vector<boost::shared_ptr<DomDocument>> documents;
    std::vector<std::unique_ptr<WebPage>> open;
};

} // namespace tesvara::test
