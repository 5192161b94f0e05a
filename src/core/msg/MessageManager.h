#pragma once

#include "core/msg/dsobject/DsObjectManagerT.h"
#include "core/msg/message/Message.h"
#include "core/utils/sigslot.h"

#include <vector>

namespace tesvara {

class SendMessageW;

// The messages of the signed-in user. Least form: the object manager, and
// the class-wide announcement of newly arrived unread messages, which
// nothing emits yet; sendMessages sends nothing.
class MessageManager : public DsObjectSingletonManagerT<Message, MessageManager> {
public:
    typedef std::vector<DsObjectManager::Notification> Notifications;

    static sigslot::signal1<const Notifications&> unreadMessagesAdded;

    void sendMessages(std::vector<SendMessageW>& messages);

private:
    friend class DsObjectSingletonManagerT<Message, MessageManager>;
    MessageManager() {}
};

} // namespace tesvara
