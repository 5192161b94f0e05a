#pragma once

#include "core/utils/sigslot.h"

#include <string>
#include <vector>

namespace tesvara {

// The messages of the signed-in user, in its least form: the class-wide
// announcement of newly arrived unread messages, which nothing emits yet.
class MessageManager {
public:
    // One newly arrived unread message.
    struct Notification {
        std::wstring id;
    };
    typedef std::vector<Notification> Notifications;

    static sigslot::signal1<const Notifications&> unreadMessagesAdded;

    static MessageManager* getInstance();
};

} // namespace tesvara
