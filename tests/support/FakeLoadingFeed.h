#pragma once

// A paging feed of any kind whose page and detail loads are FakeDomLoaders:
//
//   FakeLoaders loaders;
//   auto feed = boost::make_shared<FakeLoadingFeed<RssContentFeed>>(loaders, url);
//   feed->ensureRange(...);  loaders.last()->succeed(document);

#include "support/FakeDomLoader.h"

#include <string>
#include <utility>

namespace tesvara::test {

template <class Feed>
class FakeLoadingFeed : public Feed {
public:
    // The feed's own constructor arguments follow the loader log.
    template <class... Args>
    explicit FakeLoadingFeed(FakeLoaders& loaders, Args&&... args)
        : Feed(std::forward<Args>(args)...), loaders_(loaders)
    {
    }

protected:
    DomLoader* createLoader(const std::wstring& url, bool parseAsHtml, const DomLoader::Callback& callback) override
    {
        return new FakeDomLoader(loaders_, url, parseAsHtml, callback, this->shared_from_this());
    }

private:
    FakeLoaders& loaders_;
};

} // namespace tesvara::test
