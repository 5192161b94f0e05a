#include "core/msg/MessageManager.h"

namespace tesvara {

sigslot::signal1<const MessageManager::Notifications&> MessageManager::unreadMessagesAdded;

MessageManager* MessageManager::getInstance()
{
    static MessageManager* manager = new MessageManager;
    return manager;
}

} // namespace tesvara
