#pragma once

// Downloads an update package in a work item of the thread pool and reports
// the result to the current tab's worker window (kMessageUpdateDownloaded,
// sent, with the HRESULT and the file's path).

#include "platform/ie/UpdaterInterfaces.h"
#include "platform/shim/com/SingleInterfaceObject.h"

#include <string>

namespace tesvara {

class CUpdateDownload final : public shim::SingleInterfaceObject<ITesvaraUpdateDownloader> {
public:
    // The longest path a package is stored under or unpacked from, in
    // characters.
    static constexpr size_t kMaxPathLength = 259;

    // A new downloader's interface iid.
    static shim::HRESULT create(shim::REFIID iid, void** object);

    // Queues the download. E_INVALIDARG for a URL that is not http or https
    // or whose last path segment is no plain file name (nothing is queued);
    // kPathTooLong for a URL of more than 2083 characters;
    // E_FAIL when the item cannot be queued.
    shim::HRESULT DoDownload(shim::BSTR url) override;

    // The folder packages are stored and unpacked in, with a trailing
    // separator: "Halvoran/update/" in the user's local data folder (its
    // "Low" form in protected mode), created 0700 when missing.
    static shim::HRESULT downloadFolder(std::wstring& folder);
    // The name a package from this URL is stored under: the last segment of
    // its path, without the query and the fragment (neither belongs to the
    // file, and a "?" or "#" would make the name unsafe to pass on). Empty
    // when that is not a plain file name (empty, ".", "..", holding a
    // backslash or a control character) or when it begins as the names of
    // checked packages do.
    static std::wstring packageFileName(const std::wstring& url);
    // The folder joined with the name, refused (kPathTooLong)
    // past kMaxPathLength characters and (E_INVALIDARG) for an unsafe name.
    static shim::HRESULT packagePath(const std::wstring& folder, const std::wstring& name, std::wstring& path);

private:
    CUpdateDownload() : SingleInterfaceObject(IID_ITesvaraUpdateDownloader) {}
    ~CUpdateDownload() override = default;

    template <class Object>
    friend shim::HRESULT createUpdateObject(shim::REFIID iid, void** object);
    template <class Object, void (Object::*Work)()>
    friend shim::HRESULT queueUpdateWork(Object* object);

    // The work item: downloads and reports.
    void download();

    std::wstring url_;
    std::wstring fileName_;
};

// A URL or path that does not fit its buffer (the value of the system's
// "insufficient buffer" result).
constexpr shim::HRESULT kPathTooLong = static_cast<shim::HRESULT>(0x8007007Au);

} // namespace tesvara
