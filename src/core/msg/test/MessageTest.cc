/*
 * Feeds invented contacts and messages to their managers and prints what the message iterators
 * return in several orders, to be read by eye. testSortOrders and testConversations both begin
 * with setUp, which succeeds once per process, so whichever runs second stops at once. testThreads
 * and printOrders do no setup and show what the managers already hold. printRequestBodies only
 * prints request texts, while requestMessageList asks the service for a real list.
 */
#include "core/msg/test/MessageTest.h"

#include "core/msg/contact/Contact.h"
#include "core/msg/contact/ContactManager.h"
#include "core/msg/net/TQServerApi.h"
#include "core/utils/TextUtils.h"
#include "core/utils/logging/LogStatement.h"

#include <algorithm>
#include <iostream>
#include <random>
#include <vector>

namespace tesvara {

namespace {

// Built once per process: a filled message list means the tests ran.
std::vector<Message> testMessages;
std::vector<Contact> cannedContacts;

void line(const char* text)
{
    std::cout << text << std::endl;
}

void printXml(const Serializable& object)
{
    streamWideAsUtf8(std::cout, object.toXmlString(0));
    std::cout.flush();
}

void buildCannedData()
{
    // These must be among the ids setUp gives the contacts, 1000 to 1006. 1001 is left out, so
    // that contact has no messages.
    const uint64_t people[] = {1000, 1002, 1003, 1004, 1005, 1006};
    testMessages.reserve(20);
    for (int i = 0; i < 15; ++i) {
        Message message;
        message.Body = L"Message " + std::to_wstring(i + 1);
        // Each message gets a thread of its own, 2001 to 2015.
        message.ThreadId.setFromString(std::to_wstring(2001 + i));
        message.Timestamp = TQInt64(1767225600 + 3600 * uint64_t(i));
        message.SenderId = TQInt64(people[i % 6]);
        // The term i / 6 shifts the recipient by one more place in each round, so pairs do not
        // repeat: 1000 writes to 1002 at i = 0, to 1003 at i = 6 and to 1004 at i = 12. The shift
        // stays between 1 and 3, so nobody writes to themselves.
        message.RecipientId.push_back(TQInt64(people[(i + 1 + i / 6) % 6]));
        // A revision, as every object the service sends has one.
        message.Revision = TQInt64(1);
        testMessages.push_back(message);
    }
    // Shuffled before setUp hands out ids, so that id order and timestamp order differ and the
    // sorts can be told apart. The order changes from run to run.
    std::shuffle(testMessages.begin(), testMessages.end(), std::mt19937(std::random_device()()));

    const wchar_t* names[][2] = {{L"Ingrid", L"Halvorsen"}, {L"Tomas", L"Novak"},   {L"Aiko", L"Tanaka"},
                                 {L"Rafael", L"Costa"},     {L"Leila", L"Nasser"},  {L"Owen", L"Price"},
                                 {L"Sofia", L"Marino"}};
    for (const auto& name : names) {
        const std::wstring address = lowerCaseCopy(std::wstring(name[0]) + L"." + name[1]) + L"@example.com";
        Contact contact(L"", name[0], name[1], 0, L"", L"", L"", L"", true, {},
                        {GenericRoute(GenericRoute::kEmailKind, address)});
        contact.Revision = TQInt64(1);
        cannedContacts.push_back(contact);
    }
}

bool alreadySetUp()
{
    return !testMessages.empty();
}

// The conversation keys in order, the iterator reset afterwards. Asking for
// a conversation's messages right after nextThreadId would miss the last
// conversation: the thread cursor already stands at the end there.
std::vector<TQInt64> conversationKeys(MessageManager::Iterator& iterator)
{
    std::vector<TQInt64> keys;
    // A key of 0 marks the end. The iterator must stand at its start, or earlier conversations are
    // missed.
    for (TQInt64 key = iterator.nextThreadId(); key != 0; key = iterator.nextThreadId())
        keys.push_back(key);
    iterator.reset();
    return keys;
}

void printConversationsWithContacts(MessageManager::Iterator& iterator)
{
    for (const TQInt64& key : conversationKeys(iterator)) {
        // A key without a known contact still gets its messages printed.
        if (const boost::shared_ptr<Contact> contact = ContactManager::getInstance()->get(key))
            printXml(*contact);
        while (Message* message = iterator.nextInThread(key))
            printXml(*message);
    }
}

void printEveryConversation(MessageManager::Iterator& iterator)
{
    // Leaves the iterator at its end, so callers reset it before using it again.
    while (Message* message = iterator.nextInThread(TQInt64()))
        printXml(*message);
}

} // namespace

// Returns false when the data was built earlier in this process; the caller must then stop.
bool MessageTest::setUp()
{
    if (alreadySetUp()) {
        line("Some tests already ran, please restart firefox");
        return false;
    }
    buildCannedData();
    line("Adding messages to the message manager");
    // Ids follow the shuffled order, 3000 to 3014.
    uint64_t id = 3000;
    for (Message& message : testMessages) {
        message.Id = TQInt64(id++);
        printXml(message);
    }
    // Counts from 1000 in the order of the names, which is what ties the contacts to the senders
    // and recipients of the messages.
    id = 1000;
    for (Contact& contact : cannedContacts) {
        contact.Id = TQInt64(id++);
        printXml(contact);
    }
    // Contacts first, so that the messages find their senders.
    DsObjectManager::Objects contacts;
    // The managers receive copies, so the vectors here keep their own objects.
    for (const Contact& contact : cannedContacts)
        contacts.push_back(boost::make_shared<Contact>(contact));
    ContactManager::getInstance()->handleDsObjects(contacts);
    DsObjectManager::Objects messages;
    for (const Message& message : testMessages)
        messages.push_back(boost::make_shared<Message>(message));
    MessageManager::getInstance()->handleDsObjects(messages);
    return true;
}

void MessageTest::testSortOrders()
{
    if (!setUp())
        return;
    line("Testing sort by id");
    // The order is fixed when an iterator is constructed, so each sort needs a new one.
    MessageManager::Iterator byId(MessageManager::Iterator::SORT_ID, TQInt64());
    printMessages(byId);
    line("Testing sort by timestamp");
    MessageManager::Iterator byTime(MessageManager::Iterator::SORT_TIMESTAMP, TQInt64());
    printMessages(byTime);
    line("Testing sort by contact");
    MessageManager::Iterator byContact(MessageManager::Iterator::SORT_CONTACT_ASCENDING, TQInt64());
    printMessages(byContact);
}

void MessageTest::testConversations()
{
    if (!setUp())
        return;
    line("Testing sort by gmail order");
    MessageManager::Iterator iterator(MessageManager::Iterator::SORT_TIMESTAMP_CONTACT, TQInt64());
    printEveryConversation(iterator);
    iterator.reset();
    line("Testing messages of contact 1004");
    // In the test data 1004 sends messages 4 and 10 and receives 3, 8 and 13, which helps in
    // checking the output.
    while (Message* message = iterator.nextInThread(TQInt64(1004)))
        printXml(*message);
}

void MessageTest::testThreads()
{
    line("Messages, sorted by SORT_TIMESTAMP_THREAD");
    MessageManager::Iterator iterator(MessageManager::Iterator::SORT_TIMESTAMP_THREAD, TQInt64());
    // The heading goes to the standard output, but the messages go to the debug log.
    output4(iterator);
}

void MessageTest::printOrders()
{
    line("Messages, sorted by id");
    MessageManager::Iterator byId(MessageManager::Iterator::SORT_ID, TQInt64());
    printMessages(byId);
    MessageManager::Iterator conversations(MessageManager::Iterator::SORT_TIMESTAMP_CONTACT, TQInt64());
    line("Messages, sorted by Timestamp Contact");
    printEveryConversation(conversations);
    // The previous pass ran to the end; without the reset no conversation keys would be found.
    conversations.reset();
    line("Messages, also sorted by Timestamp Contact");
    printConversationsWithContacts(conversations);
}

void MessageTest::printRequestBodies()
{
    // A sample id for the request texts; no such message has to exist, because the bodies are
    // built and printed without being posted.
    const std::vector<TQInt64> ids = {TQInt64(1201)};
    const struct { const char* label; std::wstring body; } requests[] = {
        {"listXml, range 10-20", TQServerApi::listXml(TQInt64(30), false, 10, 20)},
        {"readXml<Message>", TQServerApi::readXml(ids)},
        {"flagMessageXml, mark read", TQServerApi::flagMessageXml(ids, L"Read")},
        {"deleteXml<Message>", TQServerApi::deleteXml(ids)},
    };
    for (const auto& request : requests) {
        line(request.label);
        streamWideAsUtf8(std::cout, request.body);
        std::cout << std::endl;
    }
}

void MessageTest::requestMessageList()
{
    line("Initiating Message listTest");
    // Goes straight to the API, bypassing PollManager::list, so the kind is not marked as in
    // progress there.
    TQServerApi::getInstance()->list(L"Messages", TQInt64(0), false, 0, -1);
}

void MessageTest::printMessages(MessageManager::Iterator& iterator)
{
    // The count is the manager's total, not the number this iterator will return. The loop uses
    // the iterator up.
    std::cout << "Number of messages: " << MessageManager::getInstance()->count() << std::endl;
    while (Message* message = iterator.next())
        printXml(*message);
}

void MessageTest::output4(MessageManager::Iterator& iterator)
{
    // The keys are collected first, which also rewinds the iterator for the inner loop.
    for (const TQInt64& key : conversationKeys(iterator)) {
        TLOG_DEBUG << "ThreadId: " << key.value();
        while (Message* message = iterator.nextInThread(key))
            TLOG_DEBUG << message->toXmlString(0);
    }
}

} // namespace tesvara
