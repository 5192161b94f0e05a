#pragma once

// Developer checks of the messaging model, run by hand: canned contacts and
// messages handed to their managers, then the message manager's orders and
// conversations printed to the standard output (output4 writes to the log).

#include "core/msg/MessageManager.h"

namespace tesvara {

class MessageTest {
public:
    // Builds the canned data, numbers and prints it and hands it to the
    // managers; false, after a notice, when it already ran in this process.
    static bool setUp();
    static void testSortOrders();
    static void testConversations();
    static void testThreads();
    static void printOrders();
    static void printRequestBodies();
    static void requestMessageList();
    static void printMessages(MessageManager::Iterator& iterator);
    static void output4(MessageManager::Iterator& iterator);
};

} // namespace tesvara
