#include "sites/LocalFilePageHandler.h"

#include "core/utils/TextUtils.h"
#include "feeds/WebPage.h"
#include "sites/LocalFileContentFeed.h"

namespace tesvara {

void LocalFilePageHandler::pageChanged(WebPage& page)
{
    if (!startsWith(page.url(), L"file://"))
        return;
    page.addFeed(LocalFileContentFeed::create(page.url()));
    page.setSupported(true, false);
}

bool LocalFilePageHandler::feedForPage(WebPage& page, boost::shared_ptr<ContentFeed>& feed)
{
    feed = page.findFeed(page.url());
    return static_cast<bool>(feed);
}

} // namespace tesvara
