#pragma once

#include "core/utils/HttpRequest.h"
#include "core/utils/sigslot.h"
#include "render/Bitmap.h"

#include <string>

namespace tesvara {

class DomNode;

// Fetches an OpenSearch description, reads its short name, its feed
// template and its icon nearest 20 pixels, then loads that icon. It reports
// once, when the icon has loaded (Done) or failed (Failed); a description
// that cannot be had or is incomplete leaves it Loading for good. Program's
// thread only.
class OpenSearchLoader : public HttpRequest::Listener, public sigslot::has_slots<> {
public:
    enum State { Loading = 0, Done = 2, Failed = 3 };

    class OpenSearchLoaderListener {
    public:
        // The loader reached Done or Failed.
        virtual void openSearchLoaderDone(OpenSearchLoader* loader) = 0;

    protected:
        virtual ~OpenSearchLoaderListener() {}
    };

    explicit OpenSearchLoader(const std::wstring& url);
    ~OpenSearchLoader() override;
    OpenSearchLoader(const OpenSearchLoader&) = delete;
    OpenSearchLoader& operator=(const OpenSearchLoader&) = delete;

    // Null detaches.
    void setListener(OpenSearchLoaderListener* listener) { listener_ = listener; }

    int state() const { return state_; }
    // Set once the description is complete.
    const std::wstring& shortName() const { return shortName_; }
    const std::wstring& urlTemplate() const { return urlTemplate_; }
    const BitmapRef& icon() const { return icon_; }
    bool isFetching() const { return request_ != nullptr; }

    // HttpRequest::Listener.
    void stateChanged(HttpRequest* request) override;
    // The same, under its own name.
    void requestDone(HttpRequest* request);

private:
    void readDescription(const boost::shared_ptr<DomNode>& root);
    void onIconLoaded(Bitmap* bitmap);
    void checkIcon();

    int state_ = Loading;
    std::wstring shortName_;
    std::wstring urlTemplate_;
    BitmapRef icon_;
    OpenSearchLoaderListener* listener_ = nullptr;
    HttpRequest* request_ = nullptr;
};

} // namespace tesvara
