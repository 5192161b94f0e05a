/*
 * Fetches an OpenSearch description over HTTP and takes from it a name, a search URL template and
 * one icon. The constructor starts the request, and requestDone passes a fitting root element to
 * readDescription, which stores the values and starts the icon. checkIcon then settles the state
 * and tells the listener. The request is released before the icon load begins.
 */
#include "feeds/OpenSearchLoader.h"

#include "core/utils/DomDocument.h"
#include "core/utils/Url.h"

#include <algorithm>
#include <cstdlib>

namespace tesvara {

namespace {

// The icon size the search field draws; the nearest offered size wins.
const int kWantedIconSize = 20;

bool isIconType(const std::wstring& type)
{
    return type == L"image/png" || type == L"image/jpeg" || type == L"image/jpg" || type == L"image/gif";
}

// No screen is this wide; an icon said to be larger is not an icon.
const int kLargestIconSide = 65536;

// The leading decimal digits, held at kLargestIconSide + 1 once past it; 0
// when there are none.
int leadingNumber(const std::wstring& text)
{
    // Clamping at every digit keeps the sum within an int: the value is at most 65537 before a
    // step, so a step gives at most 655379. "20px" gives 20, and "99999999" stays at 65537, which
    // the caller rejects as too large.
    int value = 0;
    for (const wchar_t* p = text.c_str(); *p >= L'0' && *p <= L'9'; ++p)
        value = std::min(value * 10 + static_cast<int>(*p - L'0'), kLargestIconSide + 1);
    return value;
}

} // namespace

OpenSearchLoader::OpenSearchLoader(const std::wstring& url)
{
    HttpRequest* request = HttpRequest::create(L"GET", url);
    if (!request)
        return;
    request_ = request;
    request_->setListener(this);
    request_->addHeader(L"Connection", L"close");
    if (!request_->start()) {
        // The pointer is cleared with the release, so the destructor does not release the request
        // a second time.
        request_->release();
        request_ = nullptr;
    }
}

OpenSearchLoader::~OpenSearchLoader()
{
    if (request_) {
        // Detached before the release, so a request that lives on elsewhere cannot call a
        // destroyed loader.
        request_->setListener(nullptr);
        request_->release();
        request_ = nullptr;
    }
    if (icon_)
        icon_->loaded.disconnect(this);
    icon_.reset();
}

void OpenSearchLoader::stateChanged(HttpRequest* request)
{
    requestDone(request);
}

void OpenSearchLoader::requestDone(HttpRequest* request)
{
    // Earlier states are passed over. Once the request is done request_ is null, so a further
    // notice from it is ignored as well.
    if (request != request_ || request->state() != HttpRequest::Complete)
        return;
    int32_t status = 0;
    boost::shared_ptr<DomNode> root;
    if (request->statusCode(status) && status == 200) {
        if (boost::shared_ptr<DomDocument> document = request->responseDocument(false)) {
            root = document->documentElement();
            if (root && root->tagName() != L"OpenSearchDescription")
                root.reset();
        }
    }
    request_->release();
    request_ = nullptr;
    if (root)
        readDescription(root);
}

void OpenSearchLoader::readDescription(const boost::shared_ptr<DomNode>& root)
{
    std::wstring name;
    std::wstring urlTemplate;
    std::wstring iconUrl;
    // Zero stands for no icon yet, at a distance of 20 from the wanted size. An icon must be
    // strictly nearer to replace the best one: 16 (distance 4) beats 0, a later 24 (also 4) loses
    // the tie, and 20 ends the search.
    int bestSize = 0;
    for (const boost::shared_ptr<DomNode>& child : root->children()) {
        const std::wstring tag = child->tagName();
        if (tag == L"ShortName") {
            name = child->text();
        } else if (tag == L"Url") {
            // Other result types are skipped; among several RSS entries the last one counts.
            if (child->getAttribute(L"type") == L"application/rss+xml")
                urlTemplate = child->getAttribute(L"template");
        } else if (tag == L"Image" && bestSize != kWantedIconSize) {
            if (!isIconType(child->getAttribute(L"type")))
                continue;
            const int width = leadingNumber(child->getAttribute(L"width"));
            const int height = leadingNumber(child->getAttribute(L"height"));
            // The longer side counts, so an icon of 16 by 20 has size 20.
            const int size = height > width ? height : width;
            if (size > kLargestIconSide)
                continue;
            if (std::abs(kWantedIconSize - size) < std::abs(kWantedIconSize - bestSize)) {
                bestSize = size;
                iconUrl = child->text();
            }
        }
    }
    // Addresses from a fetched document are only ever web addresses.
    if (bestSize <= 0 || name.empty() || !isWebUrl(iconUrl) || !isWebUrl(urlTemplate))
        return;
    // Stored only after every check has passed, so a rejected description leaves the members as
    // they were.
    shortName_ = name;
    urlTemplate_ = urlTemplate;
    icon_ = Bitmap::load(iconUrl);
    icon_->loaded.connect(this, &OpenSearchLoader::onIconLoaded);
    // Checked at once as well as on the signal, so an icon that is already loaded or failed is
    // reported without waiting.
    checkIcon();
}

void OpenSearchLoader::onIconLoaded(Bitmap*)
{
    checkIcon();
}

void OpenSearchLoader::checkIcon()
{
    // The state leaves Loading before the listener is called, so the listener is told at most
    // once, however often the icon signals.
    if (!icon_ || state_ != Loading)
        return;
    if (icon_->state() == Bitmap::Loaded) {
        state_ = Done;
        icon_->loaded.disconnect(this);
    } else if (icon_->state() == Bitmap::Failed) {
        state_ = Failed;
    } else {
        return;
    }
    if (listener_)
        listener_->openSearchLoaderDone(this);
}

} // namespace tesvara
