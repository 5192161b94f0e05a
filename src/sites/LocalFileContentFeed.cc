/*
 * Lists a local folder and adds an item for each entry with an image extension. create() makes the
 * feed and then fills it at once, so its callers receive a finished feed. The file's URL serves as
 * id, link, thumbnail and full image alike. A folder that cannot be listed is told apart from an
 * empty one by the load failure it leaves.
 */
#include "sites/LocalFileContentFeed.h"

#include "core/utils/PlatformServices.h"
#include "core/utils/TextUtils.h"
#include "sites/SiteItem.h"

#include <boost/make_shared.hpp>

#include <vector>

namespace tesvara {

boost::shared_ptr<LocalFileContentFeed> LocalFileContentFeed::create(const std::wstring& url)
{
    auto feed = boost::make_shared<LocalFileContentFeed>(url);
    // Kept out of the constructor because the items take weak_from_this(), which is empty until a
    // shared pointer owns the feed.
    feed->loadFolder();
    return feed;
}

LocalFileContentFeed::LocalFileContentFeed(const std::wstring& url) : ContentFeed(ContentSourceLocalFile, url)
{
    icon_ = getUiPart("site.local");
}

LocalFileContentFeed::~LocalFileContentFeed() {}

void LocalFileContentFeed::loadFolder()
{
    std::vector<std::wstring> entries;
    if (listDirectory(urlToPath(url()), entries)) {
        for (const std::wstring& entry : entries) {
            if (!isImageFileName(entry))
                continue;
            const std::wstring fileUrl = pathToUrl(entry);
            // A path whose URL would be too long cannot be shown.
            if (fileUrl.empty())
                continue;
            SiteItem item;
            item.id = fileUrl;
            item.title = entry;
            item.weblink = fileUrl;
            item.mimeType = L"image";
            item.thumbnailUrls = {fileUrl};
            item.hiResContentUrls = {fileUrl};
            item.contentType = 1;
            item.contentSource = ContentSourceLocalFile;
            addItem(item.build(weak_from_this()), url(), true);
        }
    } else {
        // Gone since its page was opened (the way back lists it again), or
        // never readable: a failure, not an empty folder.
        loadFailure_ = L"the folder cannot be listed";
        loadFailureCause_ = L"The folder is gone, or cannot be read.";
    }
    // Runs after a failure too, so that a folder that could not be listed does not stay
    // unfinished.
    markAllLoaded();
}

bool isImageFileName(const std::wstring& name)
{
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos)
        return false;
    // With the dot last, as in "a.", substr() gives an empty text, which matches nothing. "A.JPG"
    // gives "jpg", and "a.jpg.txt" gives "txt" and is refused.
    const std::wstring extension = lowerCaseCopy(name.substr(dot + 1));
    for (const wchar_t* image : {L"jpg", L"tif", L"tiff", L"jpeg", L"png", L"bmp", L"gif"}) {
        if (extension == image)
            return true;
    }
    return false;
}

} // namespace tesvara
