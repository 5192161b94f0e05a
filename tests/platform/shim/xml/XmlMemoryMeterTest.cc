// test-labels: hostile-input threads
// A meter counts what the XML library holds on the heap for the thread it
// runs on, block by block, and nothing of other threads.
#include "platform/shim/xml/XmlMemoryMeter.h"

#include <libxml/parser.h>
#include <libxml/xmlmemory.h>

#include <gtest/gtest.h>

#include <thread>

using namespace tesvara::shim;

TEST(XmlMemoryMeter, CountsTheLibrarysBlocksOnItsThread)
{
    XmlMemoryMeter::install();
    XmlMemoryMeter meter;
    void* block = xmlMalloc(100000);
    ASSERT_TRUE(block);
    EXPECT_GE(meter.bytes(), 100000);
    block = xmlRealloc(block, 300000);
    ASSERT_TRUE(block);
    EXPECT_GE(meter.bytes(), 300000);
    xmlChar* copy = xmlStrdup(reinterpret_cast<const xmlChar*>("copied"));
    const int64_t held = meter.bytes();
    xmlFree(copy);
    EXPECT_LT(meter.bytes(), held);
    xmlFree(block);
    EXPECT_EQ(meter.bytes(), 0);

    // Another thread's blocks are its own.
    std::thread([] {
        void* other = xmlMalloc(50000);
        xmlFree(other);
    }).join();
    void* kept = nullptr;
    std::thread([&kept] { kept = xmlMalloc(50000); }).join();
    EXPECT_EQ(meter.bytes(), 0);
    xmlFree(kept);
    EXPECT_LT(meter.bytes(), 0);
}

TEST(XmlMemoryMeter, AMeterWithinAnotherCountsAlone)
{
    XmlMemoryMeter::install();
    XmlMemoryMeter outer;
    void* first = xmlMalloc(1000);
    {
        XmlMemoryMeter inner;
        void* second = xmlMalloc(2000);
        EXPECT_GE(inner.bytes(), 2000);
        EXPECT_LT(inner.bytes(), 3000);
        xmlFree(second);
        EXPECT_EQ(inner.bytes(), 0);
    }
    const int64_t before = outer.bytes();
    EXPECT_GE(before, 1000);
    EXPECT_LT(before, 2000);
    xmlFree(first);
    EXPECT_EQ(outer.bytes(), 0);
}
