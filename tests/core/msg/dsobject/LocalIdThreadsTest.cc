// test-labels: msg-objects threads
#include "core/msg/contact/Contact.h"
#include "core/msg/dsobject/DsObjectFactory.h"
#include "core/msg/message/Attachment.h"
#include "core/msg/message/Message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

using namespace tesvara;

// The program's thread and the workers make objects at the same time; the
// first to handle a reply registers the types while others create.
TEST(LocalId, ObjectsMadeOnTwoThreadsNeverShareALocalId)
{
    const size_t kEach = 100000;
    auto make = [kEach](std::vector<TQInt64>& ids) {
        ids.reserve(kEach);
        DsObjectFactory* factory = DsObjectFactory::getInstance();
        factory->registerTypes();
        const wchar_t* const types[] = {L"Contact", L"Message", L"Attachment"};
        for (size_t i = 0; i < kEach; ++i) {
            if (i % 2 == 0) {
                // Even values of i reach all three types: 0 gives Contact, 2 Attachment, 4
                // Message, 6 Contact again.
                const boost::shared_ptr<DsObject> object = factory->create(types[i % 3]);
                // A failed assertion leaves just this lambda; the size check after the join then
                // ends the test.
                ASSERT_TRUE(object);
                ids.push_back(object->LocalId);
            } else {
                // The temporary is gone at the end of the statement, yet its id must not be given
                // again.
                ids.push_back(Message().LocalId);
            }
        }
    };
    // The two threads fill separate vectors, so these need no lock; both are read after the join.
    std::vector<TQInt64> first, second;
    std::thread worker([&] { make(first); });
    make(second);
    worker.join();

    std::vector<TQInt64> all(first);
    all.insert(all.end(), second.begin(), second.end());
    ASSERT_EQ(all.size(), 2 * kEach);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a local id was given twice";
    // 200000 distinct ids from 10001 to 210000 leave no gap, which holds only if nothing in this
    // process took a local id earlier.
    EXPECT_EQ(all.front(), TQInt64(10001));
    EXPECT_EQ(all.back(), TQInt64(10000 + 2 * kEach));
}
