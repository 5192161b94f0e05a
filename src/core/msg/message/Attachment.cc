/*
 * Moves an attachment between three forms: the object's fields, a ContentItem of a feed, and an
 * Archive. The item constructor and toContentItem are the two directions for feeds, and marshall
 * does both directions for archives. An item with an attachmentId is only a reference to an
 * attachment known by its local id; any other item carries the full data. invalidFields tells
 * which required fields still lack a value.
 */
#include "core/msg/message/Attachment.h"

#include "core/msg/dsobject/Archive.h"
#include "core/msg/message/AttachmentManager.h"
#include "feeds/ContentItem.h"
#include "feeds/LocalFileRule.h"

namespace tesvara {

// The manager's full type is known here, which the call to its getInstance and the conversion to
// DsObjectManager* need.
template class DsObjectT<Attachment, AttachmentManager>;

// The three codes start at their unset values, so invalidFields names them until something fills
// them in.
Attachment::Attachment()
    : RoleType(kUnsetRoleType), ContentType(kUnsetContentType), ContentSource(kUnsetContentSource)
{
}

// A null item gives an attachment with the three codes at 0 and no texts or URLs.
Attachment::Attachment(const boost::shared_ptr<ContentItem>& item)
    : RoleType(0), ContentType(0), ContentSource(0)
{
    if (!item)
        return;
    const std::wstring& attachmentId = item->getString(L"attachmentId");
    // The local id is enough to refer to an existing attachment, so the item's other values are
    // ignored: an attachmentId of "17" sets LocalId to 17 and leaves Title empty even when the
    // item has a title.
    if (!attachmentId.empty()) {
        LocalId.setFromString(attachmentId);
        return;
    }
    Title = item->getString(L"title");
    Description = item->getString(L"description");
    ContentId = item->getString(L"id");
    Weblink = item->getString(L"weblink");
    MimeType = item->getString(L"mimeType");
    RoleType = item->getInt(L"roleType");
    ContentType = item->getInt(L"contentType");
    ContentSource = item->getInt(L"contentSource");
    HiResMeta = item->getString(L"hiResMeta");
    ThumbnailUrls = item->getStringList(L"thumbnailUrls");
    MidResContentUrls = item->getStringList(L"midResContentUrls");
    // The high resolution metadata takes the place of the URL list: when both are in the item, the
    // list is dropped. toContentItem keeps the same rule.
    if (HiResMeta.empty())
        HiResContentUrls = item->getStringList(L"hiResContentUrls");
}

// Looks at the item itself, before any attachment is made from it, and stops at the first local
// URL. The high resolution URLs are checked even when the item has hiResMeta, although the
// constructor would then skip them.
bool Attachment::carriesLocalFile(const ContentItem& item)
{
    for (const wchar_t* key : {L"id", L"weblink"})
        if (isLocalFileUrl(item.getString(key)))
            return true;
    for (const wchar_t* key : {L"thumbnailUrls", L"midResContentUrls", L"hiResContentUrls"})
        for (const std::wstring& url : item.getStringList(key))
            if (isLocalFileUrl(url))
                return true;
    return false;
}

// Type name first, then the base fields, then those of this class. A new field needs a line in
// both branches under the same key, or it is written and never read back; to pass through feeds it
// also needs one in the item constructor and in toContentItem.
void Attachment::marshall(Archive& archive)
{
    archive.setTypeName(kTypeName);
    DsObject::marshall(archive);
    if (archive.isStoring()) {
        archive.putText(L"Title", Title);
        archive.putText(L"Description", Description);
        archive.putText(L"ContentId", ContentId);
        archive.putText(L"Weblink", Weblink);
        archive.putText(L"MimeType", MimeType);
        archive.putInt(L"RoleType", RoleType);
        archive.putInt(L"ContentType", ContentType);
        archive.putInt(L"ContentSource", ContentSource);
        archive.putText(L"HiResMeta", HiResMeta);
        archive.putTextList(L"ThumbnailUrls", ThumbnailUrls);
        archive.putTextList(L"MidResContentUrls", MidResContentUrls);
        archive.putTextList(L"HiResContentUrls", HiResContentUrls);
    } else {
        archive.getText(L"Title", Title);
        archive.getText(L"Description", Description);
        archive.getText(L"ContentId", ContentId);
        archive.getText(L"Weblink", Weblink);
        archive.getText(L"MimeType", MimeType);
        archive.getInt(L"RoleType", RoleType);
        archive.getInt(L"ContentType", ContentType);
        archive.getInt(L"ContentSource", ContentSource);
        archive.getText(L"HiResMeta", HiResMeta);
        archive.getTextList(L"ThumbnailUrls", ThumbnailUrls);
        archive.getTextList(L"MidResContentUrls", MidResContentUrls);
        archive.getTextList(L"HiResContentUrls", HiResContentUrls);
    }
}

// Gives the names of missing fields, those of this class before those of the base. Of the three
// URL lists only the thumbnails are required here, and empty texts such as Title are accepted.
std::vector<const char*> Attachment::invalidFields() const
{
    std::vector<const char*> fields;
    if (ThumbnailUrls.empty())
        fields.push_back("ThumbnailUrls");
    if (RoleType == kUnsetRoleType)
        fields.push_back("RoleType");
    if (ContentType == kUnsetContentType)
        fields.push_back("ContentType");
    if (ContentSource == kUnsetContentSource)
        fields.push_back("ContentSource");
    if (Id == 0)
        fields.push_back("Id");
    const std::vector<const char*> base = DsObject::invalidFields();
    fields.insert(fields.end(), base.begin(), base.end());
    return fields;
}

// Gives a null pointer without a feed. The item gets only a weak pointer to the feed, so it
// doesn't keep the feed alive. Its "id" is ContentId; the object's own Id isn't passed on.
boost::shared_ptr<ContentItem> Attachment::toContentItem(const boost::shared_ptr<ContentFeed>& feed) const
{
    if (!feed)
        return boost::shared_ptr<ContentItem>();
    const boost::shared_ptr<ContentItem> item(new ContentItem(boost::weak_ptr<ContentFeed>(feed)));
    item->setString(L"title", Title);
    item->setString(L"description", Description);
    item->setString(L"id", ContentId);
    item->setString(L"weblink", Weblink);
    item->setString(L"mimeType", MimeType);
    item->setInt(L"roleType", RoleType);
    item->setInt(L"contentType", ContentType);
    item->setInt(L"contentSource", ContentSource);
    item->setString(L"hiResMeta", HiResMeta);
    // A TQInt of 0 gives an empty text, so an attachment without a local id yields an item that
    // the constructor reads in full. With a local id, the constructor would take that alone and
    // ignore the rest.
    item->setString(L"attachmentId", LocalId.toString());
    item->setStringList(L"thumbnailUrls", ThumbnailUrls);
    item->setStringList(L"midResContentUrls", MidResContentUrls);
    if (HiResMeta.empty())
        item->setStringList(L"hiResContentUrls", HiResContentUrls);
    return item;
}

} // namespace tesvara
