// test-labels: platform-browser
#include "platform/shim/html/LiveDocument.h"
#include "platform/shim/com/EnumVariant.h"

#include "support/LiveTab.h"

#include <gtest/gtest.h>

using namespace tesvara::shim;

namespace {

// Takes over the string: it is copied by its stored length, so embedded nulls survive, and then
// freed, so the caller must not touch the BSTR again. SysStringLen gives 0 for a null BSTR, which
// therefore comes back as an empty string.
std::wstring take(BSTR text)
{
    std::wstring taken(text ? text : L"", SysStringLen(text));
    SysFreeString(text);
    return taken;
}

// Owns a BSTR for the length of one call. A temporary such as Text(L"img") lives until the end of
// the full expression, so the string is still there while the callee reads it and is freed
// straight afterwards.
class Text {
public:
    explicit Text(const wchar_t* text) : text_(SysAllocString(text)) {}
    ~Text() { SysFreeString(text_); }
    operator BSTR() const { return text_; }

private:
    BSTR text_;
};

// The pointer handed out by getElementById already carries a reference, so it is adopted with
// false instead of being counted a second time. An EXPECT does not stop the test; if the lookup
// leaves `found` alone, the caller gets a null pointer.
boost::intrusive_ptr<IHTMLElement> byId(LiveDocument& document, const wchar_t* id)
{
    IHTMLElement* found = nullptr;
    EXPECT_EQ(S_OK, document.getElementById(Text(id), &found));
    return boost::intrusive_ptr<IHTMLElement>(found, false);
}

// The cast from void* is unchecked, so `iid` must name the same interface as the template
// argument. A refused interface gives null, which tests use to ask whether an object supports it;
// on success the reference added by QueryInterface is adopted.
template <class Interface>
boost::intrusive_ptr<Interface> query(IUnknown* object, REFIID iid)
{
    void* answer = nullptr;
    if (FAILED(object->QueryInterface(iid, &answer)))
        return nullptr;
    return boost::intrusive_ptr<Interface>(static_cast<Interface*>(answer), false);
}

// Walks the collection as a COM client would, through its enumerator, and keeps the order in which
// the items arrive.
std::vector<std::wstring> tagsOf(IHTMLElementCollection* collection)
{
    std::vector<std::wstring> tags;
    IUnknown* enumeratorRaw = nullptr;
    EXPECT_EQ(S_OK, collection->get__newEnum(&enumeratorRaw));
    boost::intrusive_ptr<IUnknown> enumerator(enumeratorRaw, false);
    auto items = query<IEnumVARIANT>(enumerator.get(), IID_IEnumVARIANT);
    VARIANT item;
    VariantInit(&item);
    // Next returns S_OK only when it delivered the one item asked for, so the end of the list
    // stops the loop. Each item brings a reference of its own, which VariantClear must release
    // before the next one overwrites it.
    while (items->Next(1, &item, nullptr) == S_OK) {
        auto element = query<IHTMLElement>(item.pdispVal, IID_IHTMLElement);
        BSTR tag = nullptr;
        element->get_tagName(&tag);
        tags.push_back(take(tag));
        VariantClear(&item);
    }
    return tags;
}

// Turns a variant that holds no string into "<null>", so that tests can tell an absent attribute
// from one that is present but empty. A `flags` value of 1 asks for a case-sensitive name, 0 for
// one that ignores case.
std::wstring attribute(IHTMLElement* element, const wchar_t* name, LONG flags)
{
    VARIANT value;
    EXPECT_EQ(S_OK, element->getAttribute(Text(name), flags, &value));
    std::wstring text = value.vt == VT_BSTR ? std::wstring(value.bstrVal) : L"<null>";
    VariantClear(&value);
    return text;
}

// Returns false when the element has no box, and then leaves `rect` as it was. On success the four
// values are edges, not a position with a width and height.
bool box(IHTMLElement* element, RECT& rect)
{
    auto element2 = query<IHTMLElement2>(element, IID_IHTMLElement2);
    IHTMLRect* boxRaw = nullptr;
    if (FAILED(element2->getBoundingClientRect(&boxRaw)))
        return false;
    boost::intrusive_ptr<IHTMLRect> found(boxRaw, false);
    found->get_left(&rect.left);
    found->get_top(&rect.top);
    found->get_right(&rect.right);
    found->get_bottom(&rect.bottom);
    return true;
}

} // namespace

// Only direct children are listed: the images below "photos", which the next test finds, do not
// appear among A, A and P.
TEST(LiveDocument, ChildrenAreElementsWithUpperCaseTags)
{
    auto document = tesvara::test::livePage("top.html");
    auto photos = byId(*document, L"photos");
    IDispatch* childrenRaw = nullptr;
    ASSERT_EQ(S_OK, photos->get_children(&childrenRaw));
    boost::intrusive_ptr<IDispatch> children(childrenRaw, false);
    auto collection = query<IHTMLElementCollection>(children.get(), IID_IHTMLElementCollection);
    ASSERT_TRUE(collection);
    EXPECT_EQ((std::vector<std::wstring>{L"A", L"A", L"P"}), tagsOf(collection.get()));
}

TEST(LiveDocument, TagSearchesIgnoreCaseAndReachEveryDepth)
{
    auto document = tesvara::test::livePage("top.html");
    IHTMLElementCollection* imagesRaw = nullptr;
    ASSERT_EQ(S_OK, document->getElementsByTagName(Text(L"img"), &imagesRaw));
    boost::intrusive_ptr<IHTMLElementCollection> images(imagesRaw, false);
    EXPECT_EQ(2u, tagsOf(images.get()).size());

    auto photos = query<IHTMLElement2>(byId(*document, L"photos").get(), IID_IHTMLElement2);
    IHTMLElementCollection* belowRaw = nullptr;
    ASSERT_EQ(S_OK, photos->getElementsByTagName(Text(L"ImG"), &belowRaw));
    boost::intrusive_ptr<IHTMLElementCollection> below(belowRaw, false);
    EXPECT_EQ(2u, tagsOf(below.get()).size()); // the second one sits inside a span
}

// Names are those of the DOM properties, so "className" finds the class attribute while "class"
// finds nothing. Ignoring case is a matter of the flag: "CLASSNAME" is found with 0 and missed
// with 1. TITLE is there but empty, whereas lang is absent.
TEST(LiveDocument, AttributesAreReadByPropertyName)
{
    auto document = tesvara::test::livePage("top.html");
    auto header = byId(*document, L"header");
    EXPECT_EQ(L"Album Header", attribute(header.get(), L"className", 0));
    EXPECT_EQ(L"Album Header", attribute(header.get(), L"CLASSNAME", 0));
    EXPECT_EQ(L"<null>", attribute(header.get(), L"class", 0));
    EXPECT_EQ(L"<null>", attribute(header.get(), L"CLASSNAME", 1));
    EXPECT_EQ(L"", attribute(header.get(), L"TITLE", 0));
    EXPECT_EQ(L"<null>", attribute(header.get(), L"lang", 0));

    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(L"Seen");
    EXPECT_EQ(S_OK, header->setAttribute(Text(L"Title"), value, 0));
    VariantClear(&value);
    // Written as "Title" and read back case-sensitively as "title", so the write must have reached
    // the existing attribute and not added one in the given spelling. The caller's string is
    // already freed here, so the document must hold its own copy.
    EXPECT_EQ(L"Seen", attribute(header.get(), L"title", 1));
}

// Callers may compare element pointers for identity. This holds while somebody keeps a reference,
// as `parent` and `cover` do here during the second lookup.
TEST(LiveDocument, OneElementIsOneObjectWhileHeld)
{
    auto document = tesvara::test::livePage("top.html");
    auto cover = byId(*document, L"cover");
    IHTMLElement* parentRaw = nullptr;
    ASSERT_EQ(S_OK, cover->get_parentElement(&parentRaw));
    boost::intrusive_ptr<IHTMLElement> parent(parentRaw, false);
    EXPECT_EQ(byId(*document, L"first").get(), parent.get());
    EXPECT_EQ(byId(*document, L"cover").get(), cover.get());

    IDispatch* ownerRaw = nullptr;
    ASSERT_EQ(S_OK, cover->get_document(&ownerRaw));
    boost::intrusive_ptr<IDispatch> owner(ownerRaw, false);
    // Both sides are brought to IHTMLDocument2 before comparing, because one COM object may have a
    // different address for each of its interfaces.
    EXPECT_EQ(query<IHTMLDocument2>(owner.get(), IID_IHTMLDocument2).get(),
              static_cast<IHTMLDocument2*>(document.get()));
}

TEST(LiveDocument, PageDocumentIsNoElementButHasARoot)
{
    auto document = tesvara::test::livePage("top.html");
    EXPECT_FALSE(query<IHTMLElement>(static_cast<IHTMLDocument2*>(document.get()), IID_IHTMLElement));
    IHTMLElement* rootRaw = nullptr;
    ASSERT_EQ(S_OK, document->get_documentElement(&rootRaw));
    boost::intrusive_ptr<IHTMLElement> root(rootRaw, false);
    ASSERT_TRUE(root);
    BSTR tag = nullptr;
    root->get_tagName(&tag);
    EXPECT_EQ(L"HTML", take(tag));
    // Climbing past the root succeeds with a null parent. Code that walks upwards has to stop on
    // the pointer, since the result code does not tell it that the top is reached.
    IHTMLElement* aboveRaw = nullptr;
    EXPECT_EQ(S_OK, root->get_parentElement(&aboveRaw));
    EXPECT_EQ(nullptr, aboveRaw);
}

// HTML parsing supplies the missing html, head and body elements, so even empty input has a BODY
// to find.
TEST(LiveDocument, EmptyTextGivesABlankPage)
{
    auto document = LiveDocument::fromHtml("");
    IHTMLElementCollection* bodiesRaw = nullptr;
    ASSERT_EQ(S_OK, document->getElementsByTagName(Text(L"body"), &bodiesRaw));
    boost::intrusive_ptr<IHTMLElementCollection> bodies(bodiesRaw, false);
    EXPECT_EQ(std::vector<std::wstring>{L"BODY"}, tagsOf(bodies.get()));
}

// An element with neither a box of its own nor anything placed inside it makes the call fail; it
// does not report an empty rectangle at 0,0.
TEST(LiveDocument, BoxesComeFromThePageOrFromWhatTheyHold)
{
    auto document = tesvara::test::livePage("top.html");
    RECT rect;
    ASSERT_TRUE(box(byId(*document, L"cover").get(), rect));
    EXPECT_EQ((std::vector<LONG>{30, 110, 170, 210}), (std::vector<LONG>{rect.left, rect.top, rect.right, rect.bottom}));
    ASSERT_TRUE(box(byId(*document, L"photos").get(), rect));
    EXPECT_EQ((std::vector<LONG>{20, 100, 360, 220}), (std::vector<LONG>{rect.left, rect.top, rect.right, rect.bottom}));
    EXPECT_FALSE(box(byId(*document, L"unplaced").get(), rect));
}

// A data-rect is x, y, width and height as four plain numbers. One number too few, a negative
// width, a unit, a huge coordinate, letters or an empty value each drop the whole box; no part of
// it is used.
TEST(LiveDocument, MalformedBoxesAreIgnored)
{
    for (const char* given : {"1,2,3", "1,2,-3,4", "1,2,3,4px", "9999999,0,1,1", "a,b,c,d", ""}) {
        auto document = LiveDocument::fromHtml(std::string("<p id=x data-rect='") + given + "'>x</p>");
        RECT rect;
        EXPECT_FALSE(box(byId(*document, L"x").get(), rect)) << given;
    }
}

TEST(LiveDocument, ImagesWithoutBoxesFlowInRowsAtTheirSizes)
{
    // 8 + 300 + 8 + 400 leaves too little of the 800 for c; d is wider than
    // a row and gets one of its own; "placed" keeps its box and lies over a.
    auto document = LiveDocument::fromHtml("<body><p id=para>"
                                           "<img id=a width=300 height=100><img id=b width=400 height=50>"
                                           "<img id=c width=200 height=80><img id=nosize>"
                                           "<img id=relative width='50%' height=10>"
                                           "<img id=placed data-rect='100,20,50,50' width=10 height=10>"
                                           "<img id=d width=1000 height=30></p></body>");
    // Boxes are left, top, right, bottom. The tallest image sets the row height: a ends at 108, so
    // the next row starts at 108 + 8 = 116, and c ends at 196, which puts d at 204. The
    // paragraph's box is the union of its images' boxes, from a's corner at 8,8 to d's at
    // 1008,234.
    const struct {
        const wchar_t* id;
        std::vector<LONG> box; // empty: none
    } cases[] = {
        {L"a", {8, 8, 308, 108}},
        {L"b", {316, 8, 716, 58}},
        {L"c", {8, 116, 208, 196}},
        {L"nosize", {}},
        {L"relative", {}},
        {L"placed", {100, 20, 150, 70}},
        {L"d", {8, 204, 1008, 234}},
        {L"para", {8, 8, 1008, 234}},
    };
    // Collects the boxes of the images in the order of the table, which must stay document order
    // because the list is compared with imageBoxes() element by element. The paragraph is left out
    // as it is no image, and images without a box must not be listed either.
    std::vector<std::vector<LONG>> placed;
    for (const auto& c : cases) {
        RECT rect{0, 0, 0, 0};
        const bool found = box(byId(*document, c.id).get(), rect);
        EXPECT_EQ(!c.box.empty(), found) << c.id;
        if (found) {
            EXPECT_EQ(c.box, (std::vector<LONG>{rect.left, rect.top, rect.right, rect.bottom})) << c.id;
        }
        if (found && std::wstring(c.id) != L"para")
            placed.push_back(c.box);
    }
    std::vector<std::vector<LONG>> listed;
    for (const RECT& r : document->imageBoxes())
        listed.push_back({r.left, r.top, r.right, r.bottom});
    EXPECT_EQ(placed, listed);

    // The last image in document order that holds the point is the one hit.
    const struct {
        // Left and top edges belong to an image, right and bottom edges do not: 8,8 hits a, but
        // 308,50 falls into the gap before b. The point 500,100 lies within the first row yet
        // below b, which ends at 58. The point 900,220 shows that d is hit beyond the page width
        // of 800.
        POINT point;
        const wchar_t* id; // null: none
    } hits[] = {
        {{50, 50}, L"a"}, {{120, 30}, L"placed"}, {{8, 8}, L"a"}, {{308, 50}, nullptr}, {{500, 100}, nullptr},
        {{900, 220}, L"d"},
    };
    for (const auto& hit : hits) {
        const boost::intrusive_ptr<IHTMLElement> found = document->imageAt(hit.point);
        EXPECT_EQ(hit.id != nullptr, found != nullptr) << hit.point.x << "," << hit.point.y;
        if (found && hit.id) {
            EXPECT_EQ(hit.id, attribute(found.get(), L"id", 0)) << hit.point.x << "," << hit.point.y;
        }
    }
}

// A page shown in a frame answers in the top page's coordinates, so the badge's own 5,6 finds
// nothing. The two frames shift it by 150 and 500 in all, and its 20 by 10 size is unchanged.
TEST(LiveDocument, FramedImagesAreHitAndListedInTheTopPagesCoordinates)
{
    auto top = tesvara::test::livePage("top.html");
    auto frame = tesvara::test::livePage("frame.html");
    auto inner = tesvara::test::livePage("inner.html");
    ASSERT_EQ(S_OK, frame->showInFrame(byId(*top, L"comments").get()));
    ASSERT_EQ(S_OK, inner->showInFrame(byId(*frame, L"inner").get()));
    // The badge's 5,6 in its page is 100 + 50 + 5, 400 + 100 + 6 on top.
    const boost::intrusive_ptr<IHTMLElement> badge = inner->imageAt(POINT{155, 506});
    ASSERT_TRUE(badge);
    EXPECT_EQ(L"badge", attribute(badge.get(), L"id", 0));
    EXPECT_FALSE(inner->imageAt(POINT{5, 6}));
    const std::vector<RECT> boxes = inner->imageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ((std::vector<LONG>{155, 506, 175, 516}),
              (std::vector<LONG>{boxes[0].left, boxes[0].top, boxes[0].right, boxes[0].bottom}));
}

TEST(LiveDocument, FramePointsReachTheTopPageThroughEveryFrame)
{
    auto top = tesvara::test::livePage("top.html");
    auto frame = tesvara::test::livePage("frame.html");
    auto inner = tesvara::test::livePage("inner.html");
    ASSERT_EQ(S_OK, frame->showInFrame(byId(*top, L"comments").get()));
    ASSERT_EQ(S_OK, inner->showInFrame(byId(*frame, L"inner").get()));

    auto badge = byId(*inner, L"badge");
    // Transforms the point to the top page and back again, which must restore it exactly.
    // Coordinate systems other than frame and global are not guessed at: the client system is
    // refused.
    auto display = query<IDisplayServices>(static_cast<IHTMLDocument2*>(inner.get()), IID_IDisplayServices);
    POINT point{5, 6};
    ASSERT_EQ(S_OK, display->TransformPoint(&point, COORD_SYSTEM_FRAME, COORD_SYSTEM_GLOBAL, badge.get()));
    EXPECT_EQ(5 + 100 + 50, point.x);
    EXPECT_EQ(6 + 400 + 100, point.y);
    ASSERT_EQ(S_OK, display->TransformPoint(&point, COORD_SYSTEM_GLOBAL, COORD_SYSTEM_FRAME, badge.get()));
    EXPECT_EQ(5, point.x);
    EXPECT_EQ(6, point.y);
    EXPECT_EQ(E_INVALIDARG, display->TransformPoint(&point, COORD_SYSTEM_CLIENT, COORD_SYSTEM_GLOBAL, badge.get()));

    // The top page's own elements stay where they are.
    POINT topPoint{30, 110};
    // The element decides which page the point belongs to, not the document that was asked. Here
    // the inner page's display services get an element of the top page, so no frame offset is
    // added.
    ASSERT_EQ(S_OK, display->TransformPoint(&topPoint, COORD_SYSTEM_FRAME, COORD_SYSTEM_GLOBAL,
                                            byId(*top, L"cover").get()));
    EXPECT_EQ(30, topPoint.x);
    EXPECT_EQ(110, topPoint.y);
}

// Coordinates are carried up from frame to frame until the top page, so a loop would leave no top
// to reach. Both the indirect loop, top in frame in top, and a page placed in its own frame are
// refused.
TEST(LiveDocument, APageCannotBeShownInsideItself)
{
    auto top = tesvara::test::livePage("top.html");
    auto frame = tesvara::test::livePage("frame.html");
    ASSERT_EQ(S_OK, frame->showInFrame(byId(*top, L"comments").get()));
    EXPECT_EQ(E_INVALIDARG, top->showInFrame(byId(*frame, L"inner").get()));
    EXPECT_EQ(E_INVALIDARG, top->showInFrame(byId(*top, L"comments").get()));
}
