#pragma once

#include "core/msg/dsobject/DsObjectT.h"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace tesvara {

class AttachmentManager;
class ContentFeed;
class ContentItem;

// A media item attached to a message. It converts to and from the viewer's
// ContentItem, so that attachments show on the wall and items can be sent.
class Attachment : public DsObjectT<Attachment, AttachmentManager> {
public:
    static constexpr const wchar_t* kTypeName = L"Attachment";
    // The kind of an attachment whose kind has not been set.
    static constexpr int kUnsetRoleType = 3;
    static constexpr int kUnsetContentType = 5;
    static constexpr int kUnsetContentSource = 31;

    // Texts and lists empty, the kind not set.
    Attachment();
    // The item's properties; when the item carries "attachmentId" only that
    // local id, as it stands for an attachment already held. Texts, lists and
    // ints empty and 0 when there is no item.
    explicit Attachment(const boost::shared_ptr<ContentItem>& item);

    // The header, then "Title", "Description", "ContentId", "Weblink",
    // "MimeType", "RoleType", "ContentType", "ContentSource", "HiResMeta",
    // "ThumbnailUrls", "MidResContentUrls" and "HiResContentUrls".
    void marshall(Archive& archive) override;
    // A service id, a thumbnail, a set kind and the rule of every object.
    std::vector<const char*> invalidFields() const override;
    // Whether an attachment made of the item would carry a local file's
    // address ("file:"), which reaches no recipient and tells the service
    // the user's folders.
    static bool carriesLocalFile(const ContentItem& item);
    std::wstring typeName() const override { return kTypeName; }

    // A new item of the feed with this attachment's properties, its local id
    // as "attachmentId"; the high-resolution URLs only when there is no
    // "hiResMeta". Empty without a feed.
    boost::shared_ptr<ContentItem> toContentItem(const boost::shared_ptr<ContentFeed>& feed) const;

    std::wstring Title;
    std::wstring Description;
    std::wstring ContentId;
    std::wstring Weblink;
    std::wstring MimeType;
    int RoleType;
    int ContentType;
    int ContentSource;
    std::wstring HiResMeta;
    std::vector<std::wstring> ThumbnailUrls;
    std::vector<std::wstring> MidResContentUrls;
    std::vector<std::wstring> HiResContentUrls;
};

extern template class DsObjectT<Attachment, AttachmentManager>;

} // namespace tesvara
