// test-labels: platform-dom
#include "feeds/DomLoader.h"

#include "platform/win/DomDocumentWin.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

using namespace tesvara;

namespace {

// The portable part alone: nothing of the platform's request handling.
class BareLoader : public DomLoader {
public:
    // The third argument of the base constructor is fixed to true, so the tests vary just the URL,
    // callback, payload and owner. An empty callback or a null owner is accepted, and several
    // tests pass one.
    BareLoader(const std::wstring& url, const Callback& callback, void* payload,
               const boost::shared_ptr<DomLoaderOwner>& owner)
        : DomLoader(url, true, callback, payload, owner)
    {
    }
    // Left empty because the tests call deliver() or fillResults() themselves, or let start()
    // fail, and so wait for no request to change state.
    void stateChanged(HttpRequest*) override {}
    // Sets the flag and deletes nothing, since these loaders live on a test's stack.
    // ReleasedLoaderCallsNothing relies on deliver() staying silent once release() has run.
    void release() override { cancelled_.store(true); }
};

// Keeps the addresses it is told about. They serve for comparison only: the loader behind one is
// being destroyed when it arrives here, so it must not be dereferenced later.
struct Owner : DomLoaderOwner {
    std::vector<DomLoader*> released;
    void releaseLoader(DomLoader* loader) override { released.push_back(loader); }
};

// A copy of what one callback received. The results come by pointer and the callback may change
// them, so the tests look at these copies afterwards. Of the document, only its presence is kept.
struct Delivery {
    DomLoaderState state;
    int flags;
    std::wstring text;
    std::wstring url;
    bool document;
    void* payload;
};

boost::shared_ptr<DomDocument> someDocument()
{
    const std::string page = "<p>x</p>";
    return DomDocumentWin::parse(std::vector<char>(page.begin(), page.end()));
}

TEST(DomLoaderTest, ResultFlagsTellWhatArrived)
{
    // Only the address of this variable matters: it gives a payload pointer that is not null and
    // can be compared.
    int marker = 0;
    struct Case {
        void* payload;
        const wchar_t* text;
        const wchar_t* url;
        bool document;
        int flags;
    };
    // The flags are written as sums to show what each part adds. 3 is present in each row, even
    // for a failure; 4 and 16 come in together with the text and URL, 8 with a document and 32
    // with a payload. The full row therefore gives 63, and the failed request with a payload 35.
    const Case cases[] = {
        // A failed request.
        {nullptr, L"", L"", false, 3},
        // A page that arrived and did not parse.
        {nullptr, L"<x", L"http://a/", false, 3 + 4 + 16},
        {nullptr, L"<p>x</p>", L"http://a/", true, 3 + 4 + 8 + 16},
        {&marker, L"<p>x</p>", L"http://a/", true, 3 + 4 + 8 + 16 + 32},
        {&marker, L"", L"", false, 3 + 32},
    };
    for (const Case& c : cases) {
        // A new loader for each row, because the payload is given at construction. The callback
        // can be empty, as fillResults() is called directly and nothing is delivered.
        BareLoader loader(L"http://a/", DomLoader::Callback(), c.payload, boost::shared_ptr<DomLoaderOwner>());
        DomLoaderResults results;
        const boost::shared_ptr<DomDocument> document = c.document ? someDocument() : boost::shared_ptr<DomDocument>();
        loader.fillResults(results, DomLoaderStateParsed, c.text, c.url, document);
        EXPECT_EQ(results.flags, c.flags);
        EXPECT_EQ(results.state, DomLoaderStateParsed);
        EXPECT_EQ(results.loader, &loader);
        EXPECT_EQ(results.text, c.text);
        EXPECT_EQ(results.url, c.url);
        EXPECT_EQ(results.document, document);
        EXPECT_EQ(results.payload, c.payload);
    }
}

TEST(DomLoaderTest, PayloadAttachedInStageOneTravelsToStageTwo)
{
    int attached = 0;
    std::vector<Delivery> deliveries;
    BareLoader loader(
        L"http://a/",
        [&](DomLoaderResults* results) {
            // The copy is taken before the payload is attached below, so the first entry still
            // shows a null payload and flags of 31.
            deliveries.push_back({results->state, results->flags, results->text, results->url,
                                  static_cast<bool>(results->document), results->payload});
            // The callback writes its payload back into the results it was handed. deliver() takes
            // no payload argument, so the second stage can show this one only if the loader picked
            // it up after the first callback: its flags grow from 31 to 63.
            if (results->state == DomLoaderStateParsed) {
                results->payload = &attached;
                results->flags |= DomLoaderResults::HasPayload;
            }
        },
        nullptr, boost::shared_ptr<DomLoaderOwner>());
    const boost::shared_ptr<DomDocument> document = someDocument();
    loader.deliver(DomLoaderStateParsed, L"<p>x</p>", L"http://a/", document);
    loader.deliver(DomLoaderStateReady, L"<p>x</p>", L"http://a/", document);
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[0].flags, 3 + 4 + 8 + 16);
    EXPECT_EQ(deliveries[0].payload, nullptr);
    EXPECT_EQ(deliveries[1].state, DomLoaderStateReady);
    EXPECT_EQ(deliveries[1].flags, 3 + 4 + 8 + 16 + 32);
    EXPECT_EQ(deliveries[1].payload, &attached);
}

TEST(DomLoaderTest, ReleasedLoaderCallsNothing)
{
    int calls = 0;
    BareLoader loader(L"http://a/", [&](DomLoaderResults*) { ++calls; }, nullptr,
                      boost::shared_ptr<DomLoaderOwner>());
    // Delivered before the release to prove that the callback is connected. The final count of 1
    // then means that the second delivery was held back, not that no delivery works.
    loader.deliver(DomLoaderStateFailed, L"", L"", boost::shared_ptr<DomDocument>());
    loader.release();
    loader.deliver(DomLoaderStateReady, L"t", L"u", someDocument());
    EXPECT_EQ(calls, 1);
}

TEST(DomLoaderTest, DestructionTellsTheOwnerWhichLoaderWent)
{
    const boost::shared_ptr<Owner> owner(new Owner);
    DomLoader* address;
    {
        BareLoader loader(L"http://a/", DomLoader::Callback(), nullptr, owner);
        address = &loader;
        // One reference is held by the test and one by the loader. The count of 1 after the block
        // shows that the loader gave its reference up when it was destroyed.
        EXPECT_EQ(owner.use_count(), 2);
    }
    EXPECT_EQ(owner->released, std::vector<DomLoader*>{address});
    EXPECT_EQ(owner.use_count(), 1);
}

TEST(DomLoaderTest, RequestThatCannotBeginFailsLaterOnTheProgramsThread)
{
    // Declared outside the loop so that it outlives each loader that reports its failure through
    // it.
    ManualThreadQueue queue;
    std::vector<Delivery> deliveries;
    // Local files are never read for a loader; other schemes are not fetched.
    for (const wchar_t* url : {L"file:///etc/hostname", L"gopher://example.test/", L"not a url"}) {
        deliveries.clear();
        BareLoader loader(
            url,
            [&](DomLoaderResults* results) {
                EXPECT_TRUE(queue.isQueueThread());
                deliveries.push_back({results->state, results->flags, results->text, results->url,
                                      static_cast<bool>(results->document), results->payload});
            },
            nullptr, boost::shared_ptr<DomLoaderOwner>());
        // The failure is reported twice: at once by the return value, and later through the
        // callback. The callback must not run inside start(), so the list is still empty until the
        // queue is run.
        EXPECT_FALSE(loader.start());
        EXPECT_TRUE(deliveries.empty());
        queue.runUntilIdle();
        // An assertion that ends the test, since the lines below index the first entry. Exactly
        // one delivery is expected, and flags of 3 mean that it has no text, URL, document or
        // payload.
        ASSERT_EQ(deliveries.size(), 1u);
        EXPECT_EQ(deliveries[0].state, DomLoaderStateFailed);
        EXPECT_EQ(deliveries[0].flags, 3);
    }
}

} // namespace
