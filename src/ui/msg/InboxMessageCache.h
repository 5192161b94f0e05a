#pragma once

#include "core/msg/dsobject/TQInt.h"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace tesvara {

class Attachment;

// What the conversation view shows of one message, taken once when the
// cache is made and shared by every view that holds it. Program's thread
// only.
class InboxMessageCache {
public:
    ~InboxMessageCache();
    InboxMessageCache(const InboxMessageCache&) = delete;
    InboxMessageCache& operator=(const InboxMessageCache&) = delete;

    // The live cache of the message (by local id) or a new one; its fields
    // stay zero and empty when no message has the id.
    static boost::shared_ptr<InboxMessageCache> getOrCreate(const TQInt64& messageId);

    const TQInt64& messageId() const { return messageId_; }
    const TQInt64& time() const { return time_; }
    // The sender's service id.
    const TQInt64& senderId() const { return senderId_; }
    // Empty when the sender is not a known contact.
    const std::wstring& senderName() const { return senderName_; }
    const std::wstring& body() const { return body_; }
    const std::vector<boost::shared_ptr<Attachment>>& attachments() const { return attachments_; }
    // Set by the conversation view while it lists the messages.
    bool showHeader() const { return showHeader_; }
    void setShowHeader(bool show) { showHeader_ = show; }

private:
    explicit InboxMessageCache(const TQInt64& messageId);

    TQInt64 messageId_;
    TQInt64 time_;
    TQInt64 senderId_;
    std::wstring senderName_;
    std::wstring body_;
    std::vector<boost::shared_ptr<Attachment>> attachments_;
    bool showHeader_ = true;
};

} // namespace tesvara
