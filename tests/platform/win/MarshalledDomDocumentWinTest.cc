// test-labels: platform-dom threads
#include "platform/win/MarshalledDomDocumentWin.h"

#include <gtest/gtest.h>

#include <boost/thread/thread.hpp>

using namespace tesvara;

namespace {

// Drives the marshalled document and node wrappers through a hand-off between threads. In the
// threaded tests the parse thread builds the wrapper, gives it a signal and marshals it, and is
// joined before the test thread touches the wrapper, so the shared locals need no lock. Between
// marshal() and takeOver() the wrapper gives empty answers, and afterwards it answers as it did at
// first. Destroying a wrapper sets the ReleaseSignal it was given, whether or not it was handed
// over.
boost::shared_ptr<shim::HtmlDocument> page()
{
    return shim::HtmlDocument::parse("<div id=d><img id=i src=a.jpg><a href=b.html>b</a></div>");
}

// The zero timeout makes this a poll that does not block. A true result uses up the signal, so ask
// only once per expected release.
bool isSet(const boost::shared_ptr<ReleaseSignal>& signal)
{
    return shim::WaitForSingleObject(signal->handle(), 0) == shim::WAIT_OBJECT_0;
}

// Everything a holder of the wrapper can ask, as one line.
std::string answers(DomDocument& document)
{
    std::string out;
    out += document.documentElement() ? "root " : "- ";
    out += document.getElementById(L"d") ? "id " : "- ";
    // The page has one img, so a full answer reads "root id 1 markup" and an empty one "- - 0 -".
    out += std::to_string(document.getElementsByTagName(L"img").size()) + " ";
    out += document.markup().empty() ? "-" : "markup";
    return out;
}

TEST(MarshalledDomDocumentWinTest, HandOffBetweenThreadsWithEmptyAnswersInBetween)
{
    const boost::shared_ptr<ReleaseSignal> signal = ReleaseSignal::create();
    ASSERT_TRUE(signal);
    boost::shared_ptr<MarshalledDomDocumentWin> document;
    std::string onParseThread;
    std::string afterMarshal;
    // Starts as a failure, so the S_OK expected below can only come from marshal() on the parse
    // thread.
    shim::HRESULT marshalled = shim::E_FAIL;
    boost::thread parseThread([&] {
        document.reset(new MarshalledDomDocumentWin(page()));
        document->setReleaseSignal(signal);
        onParseThread = answers(*document);
        marshalled = document->marshal();
        afterMarshal = answers(*document);
    });
    parseThread.join();
    EXPECT_EQ(onParseThread, "root id 1 markup");
    EXPECT_EQ(marshalled, shim::S_OK);
    EXPECT_EQ(afterMarshal, "- - 0 -");
    EXPECT_EQ(answers(*document), "- - 0 -");
    // A second marshal has nothing to put aside and keeps the first.
    EXPECT_EQ(document->marshal(), shim::E_FAIL);

    EXPECT_EQ(document->takeOver(), shim::S_OK);
    EXPECT_EQ(answers(*document), "root id 1 markup");
    // The first takeOver used up what marshal had put aside. The second fails but must leave the
    // document already held in place.
    EXPECT_EQ(document->takeOver(), shim::E_INVALIDARG);
    EXPECT_EQ(answers(*document), "root id 1 markup");

    // Neither marshalling nor taking over counts as a release; only the destruction below sets the
    // signal.
    EXPECT_FALSE(isSet(signal));
    document.reset();
    EXPECT_TRUE(isSet(signal));
    // Auto-reset: the wait took the signal.
    EXPECT_FALSE(isSet(signal));
}

TEST(MarshalledDomDocumentWinTest, TakeOverWithoutMarshalFindsNothing)
{
    const boost::shared_ptr<ReleaseSignal> signal = ReleaseSignal::create();
    {
        MarshalledDomDocumentWin document(page());
        document.setReleaseSignal(signal);
        EXPECT_EQ(document.takeOver(), shim::E_INVALIDARG);
        EXPECT_EQ(answers(document), "root id 1 markup");
    }
    // Destroyed without ever being handed over: still signals.
    EXPECT_TRUE(isSet(signal));

    // Without a signal nothing is set anywhere.
    MarshalledDomDocumentWin alone(page());
    EXPECT_EQ(alone.marshal(), shim::S_OK);
}

TEST(MarshalledDomDocumentWinTest, NodesHandOffTheSameWay)
{
    const boost::shared_ptr<shim::HtmlDocument> document = page();
    const boost::shared_ptr<ReleaseSignal> signal = ReleaseSignal::create();
    boost::shared_ptr<MarshalledDomNodeWin> node;
    std::wstring before;
    std::wstring between;
    boost::thread parseThread([&] {
        node.reset(new MarshalledDomNodeWin(document->getElementById("i")));
        node->setReleaseSignal(signal);
        before = node->getAttribute(L"src");
        node->marshal();
        // Joined so that one comparison with an empty text proves both answers empty.
        between = node->tagName() + node->getAttribute(L"src");
    });
    parseThread.join();
    EXPECT_EQ(before, L"a.jpg");
    EXPECT_EQ(between, L"");
    EXPECT_FALSE(node->parent());
    EXPECT_FALSE(node->nextSiblingAnchor());
    EXPECT_EQ(node->takeOver(), shim::S_OK);
    EXPECT_EQ(node->tagName(), L"img");
    // In page() the link directly follows the image, so it is the sibling found here.
    EXPECT_EQ(node->nextSiblingAnchor()->getAttribute(L"href"), L"b.html");
    node.reset();
    EXPECT_TRUE(isSet(signal));
}

} // namespace
