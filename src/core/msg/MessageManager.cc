#include "core/msg/MessageManager.h"

#include "core/msg/message/SendMessageW.h"

namespace tesvara {

sigslot::signal1<const MessageManager::Notifications&> MessageManager::unreadMessagesAdded;

void MessageManager::sendMessages(std::vector<SendMessageW>&) {}

} // namespace tesvara
