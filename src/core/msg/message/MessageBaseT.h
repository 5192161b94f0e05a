#pragma once

#include "core/msg/dsobject/Archive.h"
#include "core/msg/dsobject/DsObjectT.h"

#include <string>
#include <vector>

namespace tesvara {

class MessageManager;

// The fields and keys that a received Message and an outgoing SendMessageW
// share; both are "Message" on the wire.
template <class T>
class MessageBaseT : public DsObjectT<T, MessageManager> {
public:
    static constexpr const wchar_t* kTypeName = L"Message";

    // The header, then "Body", "ThreadId", "ParentId", "RecipientId" and
    // "AttachmentId".
    void marshall(Archive& archive) override;
    // A service id, a thread and at least one recipient.
    std::vector<const char*> invalidFields() const override;
    std::wstring typeName() const override { return kTypeName; }

    std::wstring Body;
    // The conversation the message belongs to.
    TQInt64 ThreadId;
    TQInt64 ParentId;
    // Contact and attachment ids: the service's, except in a SendMessageW
    // before it resolves its recipients, where they are local ids.
    std::vector<TQInt64> RecipientId;
    std::vector<TQInt64> AttachmentId;

protected:
    MessageBaseT() {}
    MessageBaseT(const std::wstring& body, const TQInt64& threadId) : Body(body), ThreadId(threadId) {}
    MessageBaseT(const MessageBaseT&) = default;
    MessageBaseT& operator=(const MessageBaseT&) = default;
};

template <class T>
void MessageBaseT<T>::marshall(Archive& archive)
{
    archive.setTypeName(kTypeName);
    DsObject::marshall(archive);
    if (archive.isStoring()) {
        archive.putText(L"Body", Body);
        archive.putId(L"ThreadId", ThreadId);
        archive.putId(L"ParentId", ParentId);
        archive.putIdList(L"RecipientId", RecipientId);
        archive.putIdList(L"AttachmentId", AttachmentId);
    } else {
        archive.getText(L"Body", Body);
        archive.getId(L"ThreadId", ThreadId);
        archive.getId(L"ParentId", ParentId);
        archive.getIdList(L"RecipientId", RecipientId);
        archive.getIdList(L"AttachmentId", AttachmentId);
    }
}

template <class T>
std::vector<const char*> MessageBaseT<T>::invalidFields() const
{
    std::vector<const char*> fields;
    if (this->Id == 0)
        fields.push_back("Id");
    if (ThreadId == 0)
        fields.push_back("ThreadId");
    if (RecipientId.empty())
        fields.push_back("RecipientId");
    return fields;
}

} // namespace tesvara
