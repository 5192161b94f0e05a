#pragma once

#include "platform/shim/net/BindStatusCallback.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace tesvara::shim {

// Something that can be fetched: an http or https URL, or a local file.
class UrlMoniker {
public:
    // Empty for any other scheme or a malformed URL.
    static boost::shared_ptr<UrlMoniker> create(const std::string& url);
    // A local file by its absolute path; empty for any other path.
    static boost::shared_ptr<UrlMoniker> createForFile(const std::string& path);

    // The URL, or the path of a local file.
    const std::string& url() const { return url_; }
    bool isLocalFile() const { return localFile_; }

    // Begins an asynchronous transfer whose events reach the callback
    // through the poster. onStartBinding, getBindInfo and (for http and
    // https) beginningTransaction are called before it returns. False when
    // the binding cannot begin; the callback then hears nothing more.
    bool bindToStorage(const boost::shared_ptr<BindStatusCallback>& callback, const Poster& poster);

private:
    UrlMoniker(const std::string& url, bool localFile) : url_(url), localFile_(localFile) {}
    const std::string url_;
    const bool localFile_;
};

} // namespace tesvara::shim
