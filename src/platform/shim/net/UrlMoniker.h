#pragma once

#include "platform/shim/net/BindStatusCallback.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace tesvara::shim {

// A URL that can be fetched: http, https, or a local "file:" URL when the
// caller allows local files.
class UrlMoniker {
public:
    // Empty when the URL cannot be fetched: another scheme, a malformed URL,
    // or a "file:" URL without allowLocalFile.
    static boost::shared_ptr<UrlMoniker> create(const std::string& url, bool allowLocalFile);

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
