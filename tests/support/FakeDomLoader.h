#pragma once

// A DomLoader whose deliveries the test makes, for feeds under test:
//
//   FakeLoaders loaders;                  // every loader made, in order
//   feed->ensureRange(...);               // the feed makes a FakeDomLoader
//   loaders.last()->succeed(document);    // stage 1 and stage 2, here
//   loaders.last()->fail();               // or stage 0
//   queue.runUntilIdle();                 // released loaders are deleted
//
// Like the platform's loader, a fake deletes itself through the program's
// queue once it has been released, or once it has delivered a document.

#include "core/utils/ThreadQueue.h"
#include "feeds/DomLoader.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace tesvara::test {

class FakeDomLoader;

// What the fakes did; outlives them.
struct FakeLoaders {
    struct Made {
        std::wstring url;
        bool html;
    };
    std::vector<Made> made;
    std::vector<FakeDomLoader*> live;
    int deleted = 0;

    FakeDomLoader* last() const { return live.empty() ? nullptr : live.back(); }
    // The live loader for the URL that started last; null when none.
    FakeDomLoader* forUrl(const std::wstring& url) const;
};

class FakeDomLoader : public DomLoader {
public:
    FakeDomLoader(FakeLoaders& log, const std::wstring& url, bool parseAsHtml, const Callback& callback,
                  const boost::shared_ptr<DomLoaderOwner>& owner)
        : DomLoader(url, parseAsHtml, callback, nullptr, owner), log_(log)
    {
        log_.made.push_back({url, parseAsHtml});
        log_.live.push_back(this);
    }
    ~FakeDomLoader() override
    {
        log_.live.erase(std::find(log_.live.begin(), log_.live.end(), this));
        ++log_.deleted;
    }

    bool start() override
    {
        started = true;
        return true;
    }
    void release() override
    {
        cancelled_ = true;
        released = true;
        deleteLater();
    }
    void stateChanged(HttpRequest*) override {}

    // Stage 1 on this thread, then stage 2. The stage-1 part alone can be run
    // on another thread with parsed(), then ready() on the program's thread.
    void succeed(const boost::shared_ptr<DomDocument>& document, const std::wstring& text = L"<page/>")
    {
        parsed(document, text);
        ready(document, text);
    }
    void parsed(const boost::shared_ptr<DomDocument>& document, const std::wstring& text = L"<page/>")
    {
        deliver(DomLoaderStateParsed, text, url_, document);
    }
    void ready(const boost::shared_ptr<DomDocument>& document, const std::wstring& text = L"<page/>")
    {
        deliver(DomLoaderStateReady, text, url_, document);
        delivered = true;
        deleteLater();
    }
    // An HTTP failure: no text, no URL.
    void fail() { deliver(DomLoaderStateFailed, std::wstring(), std::wstring(), boost::shared_ptr<DomDocument>()); }
    // A body that did not parse (an empty one comes without text).
    void unparsable(const std::wstring& text) { deliver(DomLoaderStateFailed, text, url_, boost::shared_ptr<DomDocument>()); }

    const std::wstring& url() const { return url_; }

    bool started = false;
    bool released = false;
    // Stage 2 was delivered.
    bool delivered = false;

private:
    void deleteLater()
    {
        if (deletionPosted_)
            return;
        deletionPosted_ = true;
        FakeDomLoader* self = this;
        ThreadQueue::getInstance()->post([self] { delete self; });
    }

    FakeLoaders& log_;
    bool deletionPosted_ = false;
};

inline FakeDomLoader* FakeLoaders::forUrl(const std::wstring& url) const
{
    for (auto it = live.rbegin(); it != live.rend(); ++it)
        if ((*it)->url() == url)
            return *it;
    return nullptr;
}

} // namespace tesvara::test
