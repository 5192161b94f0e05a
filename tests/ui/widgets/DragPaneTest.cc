// test-labels: widgets-lists
// Drag and drop by synthetic mouse events: the drag pane over a list of
// contact rows, the rows' own drags, drops, and rows that go away while a
// drag is over them.
#include "ui/widgets/DragPane.h"
#include "ui/widgets/EndpointListCell.h"
#include "ui/widgets/ListView.h"

#include "support/WidgetHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace tesvara;
using tesvara::test::WidgetHarness;

namespace {

typedef std::vector<std::string> Log;

std::string numbered(const char* what, uint64_t key)
{
    return std::string(what) + " " + std::to_string(key);
}

// A key of 0 ends the rows, so no row can have the key 0. Past the end next() keeps returning 0.
class KeyList : public ListView::Iterator {
public:
    explicit KeyList(const std::vector<uint64_t>& keys) : keys_(keys) {}
    uint64_t next() override { return next_ < keys_.size() ? keys_[next_++] : 0; }

private:
    std::vector<uint64_t> keys_;
    size_t next_ = 0;
};

// An image that says when it goes.
class NamedImage : public Layer2D {
public:
    NamedImage(Log* log, const char* name) : log_(log), name_(name) {}
    // Writes to the log on deletion, so the log must outlive the image; see the destructor of
    // DragScene.
    ~NamedImage() override { log_->push_back(std::string("delete ") + name_); }

private:
    Log* log_;
    const char* name_;
};

class DragScene;

// Logs each call under its key and passes enter, update and exit on to EndpointListCell, so the
// highlight the tests look at is the real one. canAcceptDrop() leaves no line in the log.
class TestRow : public EndpointListCell {
public:
    TestRow(DragScene* scene, uint64_t key);

    void clicked() override;
    void beginDragging() override;
    int dragEntered(const DragInfo& info) override;
    int dragUpdated(const DragInfo& info) override;
    void dragExited(const DragInfo& info) override;
    bool canAcceptDrop(const DragInfo& info) override;
    bool acceptDrop(const DragInfo& info) override;

private:
    DragScene* scene_;
    uint64_t key_;
};

// A pixel layer holding a list of five rows 40 high, 300 wide, at (0, 0),
// under a root that also holds the drag pane, as the viewer's root does.
class DragScene : public ::testing::Test, public ListView::Delegate, public sigslot::has_slots<> {
public:
    DragScene()
    {
        list.setDelegate(this);
        list.setFrame(0, 0, 300, 200);
        h.root.addChild(&list);
        top.addChild(&h.root);
        top.addChild(&pane);
        h.window.setRootLayer(&top);
        pane.dragEvent.connect(this, &DragScene::onDragEvent);
        reload({1, 2, 3, 4, 5});
        // Cells are made in a frame, not by the reload, so this frame gives the tests rows to hit.
        h.frame();
    }
    ~DragScene() override
    {
        h.window.setRootLayer(nullptr);
        // The log is declared after the pane and so destroyed before it. Ending the drag here
        // deletes a NamedImage while its log still exists.
        pane.endDrag();
    }

    void reload(const std::vector<uint64_t>& keys)
    {
        // The iterator is local, so the list must have read all keys by the time reloadData()
        // returns.
        KeyList iterator(keys);
        list.reloadData(iterator);
    }

    // As UIController::beginDrag does it.
    void startDrag(Layer2D* image, DragInfo* info)
    {
        // The pane has to hold the capture, or the release would go to the pressed row instead of
        // ending the drag.
        h.window.setCaptureLayer(&pane);
        pane.beginDrag(image, info);
    }
    DragInfo* itemInfo(int tag)
    {
        DragInfo* info = new DragInfo;
        info->put(DragInfo::contactType, tag);
        return info;
    }

    // Row n covers y from 40 * (n - 1) to 40 * n, so y = 60 is row 2, 100 is row 3 and 140 is row
    // 4.
    float rowHeight(ListView*, uint64_t) override { return 40.0f; }
    ListViewCell* cellForRow(ListView*, uint64_t key) override
    {
        TestRow* row = new TestRow(this, key);
        // Read only when the cell is made, so a test that sets disabledKey must reload before it
        // takes effect.
        row->setDisabled(key == disabledKey);
        return row;
    }

    void onDragEvent(const DragInfo& info, DragPane::Event event)
    {
        const int* tag = info.find<int>(DragInfo::contactType);
        // Event 0 is the start of a drag and 1 its end, dropped or not. The tag tells which drag
        // it was.
        log.push_back("event " + std::to_string(event) + " of " + (tag ? std::to_string(*tag) : "-"));
    }

    // 256 pixels per unit: pixel positions are exact in world units.
    WidgetHarness h{512, 300};
    Layer top;
    DragPane pane;
    ListView list;
    Log log;
    uint64_t disabledKey = 0;
    // Read at each canAcceptDrop() call, so it works without a reload. 0 refuses nothing, as no
    // row has that key.
    uint64_t refusingKey = 0;
};

TestRow::TestRow(DragScene* scene, uint64_t key) : scene_(scene), key_(key)
{
    setTitle(L"Row " + std::to_wstring(key));
}

void TestRow::clicked()
{
    scene_->log.push_back(numbered("click", key_));
}

void TestRow::beginDragging()
{
    scene_->log.push_back(numbered("begin", key_));
    // The tag is the row's own key, so "event 0 of 1" is a drag begun by row 1.
    scene_->startDrag(new Layer2D, scene_->itemInfo(static_cast<int>(key_)));
}

int TestRow::dragEntered(const DragInfo& info)
{
    scene_->log.push_back(numbered("enter", key_));
    return EndpointListCell::dragEntered(info);
}

int TestRow::dragUpdated(const DragInfo& info)
{
    scene_->log.push_back(numbered("update", key_));
    return EndpointListCell::dragUpdated(info);
}

void TestRow::dragExited(const DragInfo& info)
{
    scene_->log.push_back(numbered("exit", key_));
    EndpointListCell::dragExited(info);
}

bool TestRow::canAcceptDrop(const DragInfo&)
{
    return key_ != scene_->refusingKey;
}

bool TestRow::acceptDrop(const DragInfo&)
{
    scene_->log.push_back(numbered("drop", key_));
    return true;
}

TestRow* rowOf(ListView& list, uint64_t key)
{
    // The cast holds because cellForRow() makes nothing but TestRow. Look the row up again after a
    // reload, which replaces the cells.
    return static_cast<TestRow*>(list.cellForKey(key));
}

} // namespace

TEST_F(DragScene, ASecondDragReplacesTheFirstWithoutEndingIt)
{
    startDrag(new NamedImage(&log, "first"), itemInfo(1));
    startDrag(new NamedImage(&log, "second"), itemInfo(2));
    // The first image is deleted before the second drag is announced, and the first drag gets no
    // event 1.
    EXPECT_EQ((Log{"event 0 of 1", "delete first", "event 0 of 2"}), log);
    log.clear();
    h.moveTo(450, 250); // over no row
    h.frame();
    h.release();
    EXPECT_EQ((Log{"event 1 of 2", "delete second"}), log) << "a release over nothing drops nothing";
    EXPECT_FALSE(pane.isDragging());
    EXPECT_TRUE(pane.flags & Layer::hidden);
}

TEST_F(DragScene, TargetsAreFoundThroughParentsAndToldOfEnterUpdateExitAndDrop)
{
    disabledKey = 3;
    reload({1, 2, 3, 4, 5});
    h.frame();
    startDrag(new Layer2D, itemInfo(9));
    log.clear();

    // The avatar is a child of the row: the pane has to climb from the layer under the pointer to
    // the one that takes drops.
    h.moveTo(20, 20); // over row 1's avatar
    h.frame();
    ASSERT_NE(nullptr, h.window.hoverLayer());
    EXPECT_EQ(&rowOf(list, 1)->avatar(), h.window.hoverLayer());
    h.frame();
    EXPECT_TRUE(rowOf(list, 1)->dropHighlight());
    h.moveTo(200, 60); // row 2
    h.frame();
    h.moveTo(200, 100); // the disabled row 3
    h.frame();
    h.moveTo(200, 60);
    h.frame();
    // The first frame over a row gives its enter and a further frame in the same place an update,
    // so only row 1, with two frames, has one. The disabled row 3 causes row 2's exit but is not
    // entered itself.
    EXPECT_EQ((Log{"enter 1", "update 1", "exit 1", "enter 2", "exit 2", "enter 2"}), log);
    EXPECT_FALSE(rowOf(list, 1)->dropHighlight());

    log.clear();
    h.release();
    EXPECT_EQ((Log{"drop 2", "event 1 of 9"}), log) << "no exit at the end of a drag";
    EXPECT_FALSE(rowOf(list, 2)->dropHighlight());
    EXPECT_EQ(nullptr, pane.destination());
}

TEST_F(DragScene, ARowThatRefusesThePayloadsIsNotHighlightedAndTakesNoDrop)
{
    // The two frames below cover both enter and update, neither of which may highlight the row.
    refusingKey = 4;
    startDrag(new Layer2D, itemInfo(7));
    h.moveTo(200, 140);
    h.frame();
    h.frame();
    EXPECT_FALSE(rowOf(list, 4)->dropHighlight());
    log.clear();
    h.release();
    EXPECT_EQ((Log{"event 1 of 7"}), log);
    EXPECT_FALSE(pane.isDragging());
}

TEST_F(DragScene, ARowStartsItsDragBeyondFivePixelsToTheRightAndClicksOtherwise)
{
    // The distance counts from the press at x = 100 and must exceed 5: 105 is exactly 5 and does
    // nothing, 105.5 starts the drag.
    h.press(100, 20);
    h.dragTo(95, 20);
    h.dragTo(105, 20);
    EXPECT_TRUE(log.empty()) << "left, and 5 pixels, start nothing";
    h.dragTo(105.5f, 20);
    EXPECT_EQ((Log{"begin 1", "event 0 of 1", "enter 1"}), log);
    EXPECT_EQ(&pane, h.window.captureLayer()) << "the release comes to the pane";
    log.clear();
    h.dragTo(200, 140); // row 4
    h.release();
    // Row 1 was a target of its own drag, so it gets an exit before row 4 is entered.
    EXPECT_EQ((Log{"exit 1", "enter 4", "drop 4", "event 1 of 1"}), log);

    log.clear();
    // An ordinary click works again, so the finished drag has given up the capture.
    h.click(100, 60);
    EXPECT_EQ((Log{"click 2"}), log);
}

TEST_F(DragScene, TheImageFollowsThePointerAndFadesToThreeQuarters)
{
    Layer2D* image = new Layer2D;
    image->anchor = Vec2(0.5f, 0.5f);
    image->setBounds(0, 0, 120, 120);
    // The pointer is placed before the drag starts, so the image has a position to take from the
    // first frame.
    h.moveTo(150, 100);
    startDrag(image, itemInfo(1));
    h.frame(0.25);
    EXPECT_FLOAT_EQ(150.0f, image->position.x);
    EXPECT_NEAR(100.0f, image->position.y, 0.01f); // through the perspective's inverse
    // The fade lasts two frames of 0.25, so after the first the alpha is half of 0.75, which is
    // 0.375.
    EXPECT_NEAR(0.375f, image->alpha, 1e-5f) << "half way along the ease";
    h.frame(0.25);
    EXPECT_FLOAT_EQ(0.75f, image->alpha);
    h.moveTo(220, 80);
    h.frame(0.25);
    EXPECT_FLOAT_EQ(0.75f, image->alpha);
    EXPECT_FLOAT_EQ(220.0f, image->position.x);
    EXPECT_NEAR(80.0f, image->position.y, 0.01f);
    // Its window rectangle is centred on the pointer.
    const Vec2 corner = image->localToWindow(0, 0);
    // The image is 120 wide and anchored at its middle, so its corner is 60 before the pointer
    // both ways: 220 - 60 = 160 and 80 - 60 = 20.
    const Vec2 pixel = h.window.worldToPixels(corner.x, corner.y);
    EXPECT_NEAR(160.0f, pixel.x, 0.01f);
    EXPECT_NEAR(20.0f, pixel.y, 0.01f);
}

TEST_F(DragScene, ARowDestroyedOrTakenAwayUnderTheDragIsNeverCalledAgain)
{
    startDrag(new Layer2D, itemInfo(1));
    h.moveTo(200, 60);
    h.frame();
    log.clear();
    // Row 2 is the current target when it dies, so the pane must forget it without sending an
    // exit. Row 3 moves from 80 to 40 and now covers y = 60.
    reload({1, 3, 4, 5}); // destroys row 2 under the pointer
    h.frame();
    EXPECT_TRUE(log.empty());
    h.frame(); // the new rows are hit from now on
    EXPECT_EQ((Log{"enter 3"}), log) << "row 3 moved up under the pointer";

    log.clear();
    // The list lives on as a member, so row 3 still exists but is in no window. The pane must
    // check for that too, not only for destroyed rows.
    list.removeFromParent();
    h.frame();
    h.release();
    EXPECT_EQ((Log{"event 1 of 1"}), log) << "a detached row gets neither an exit nor the drop";
}
