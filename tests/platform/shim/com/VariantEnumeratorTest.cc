// test-labels: platform-browser
#include "platform/shim/com/VariantEnumerator.h"

#include "support/RecordingSink.h"

#include <gtest/gtest.h>

using namespace tesvara::shim;
using tesvara::test::RecordingSink;

namespace {

// Checks how the enumerator counts references and reports the end of its list. Values go in
// through append and come back through Next, and the counts of RecordingSink objects show who
// holds what at each step. The helper wraps a pointer in a VT_DISPATCH value without calling
// AddRef, so the value borrows the caller's reference and needs no VariantClear.
VARIANT dispatchValue(IDispatch* object)
{
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_DISPATCH;
    value.pdispVal = object;
    return value;
}

} // namespace

TEST(VariantEnumerator, NextHandsOutCountedCopiesOneAtATimeUntilTheEnd)
{
    RecordingSink* first = new RecordingSink;
    RecordingSink* second = new RecordingSink;
    {
        boost::intrusive_ptr<VariantEnumerator> items = VariantEnumerator::create();
        ASSERT_EQ(items->append(dispatchValue(first)), S_OK);
        ASSERT_EQ(items->append(dispatchValue(second)), S_OK);
        // One reference comes from new and one from the list's own copy; the temporary value added
        // none.
        EXPECT_EQ(first->refs(), 2u);

        VARIANT item;
        ASSERT_EQ(items->Next(1, &item, nullptr), S_OK);
        EXPECT_EQ(item.vt, VT_DISPATCH);
        EXPECT_EQ(item.pdispVal, first);
        EXPECT_EQ(first->refs(), 3u);
        VariantClear(&item);

        ULONG fetched = 9;
        ASSERT_EQ(items->Next(1, &item, &fetched), S_OK);
        EXPECT_EQ(fetched, 1u);
        EXPECT_EQ(item.pdispVal, second);
        VariantClear(&item);

        EXPECT_EQ(items->Next(1, &item, &fetched), S_FALSE);
        EXPECT_EQ(fetched, 0u);
    }
    EXPECT_EQ(first->refs(), 1u);
    EXPECT_EQ(second->refs(), 1u);
    first->Release();
    second->Release();
}

TEST(VariantEnumerator, ManyAtOnceStopsAtTheEndAndNeedsACount)
{
    boost::intrusive_ptr<VariantEnumerator> items = VariantEnumerator::create();
    for (LONG n : {10, 20}) {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_I4;
        value.lVal = n;
        items->append(value);
    }
    VARIANT out[3];
    // A missing count is accepted for one item, where S_OK or S_FALSE tells all, but three items
    // may come back short. The refused call takes nothing, so the next one still starts at 10.
    EXPECT_EQ(items->Next(3, out, nullptr), E_POINTER);

    ULONG fetched = 0;
    EXPECT_EQ(items->Next(3, out, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(out[0].lVal, 10);
    EXPECT_EQ(out[1].lVal, 20);

    void* other = nullptr;
    EXPECT_EQ(items->QueryInterface(IID_IDispatch, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}
