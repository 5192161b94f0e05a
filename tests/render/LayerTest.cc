// test-labels: render-scene
#include "render/Layer.h"
#include "render/Layer2D.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace tesvara;

namespace {

// A layer whose virtual answers are plain fields, so a test can change them between two calls, and
// which counts the layout callbacks. Probes live on the stack or in a unique_ptr: the tree links
// them but does not own them.
class Probe : public Layer2D {
public:
    // The position places the layer in its parent, while the bounds start at zero in its own
    // coordinates. The tests that scroll set the bounds origin themselves.
    explicit Probe(float x = 0, float y = 0, float w = 0, float h = 0)
    {
        position = Vec3(x, y, 0);
        bounds = Rect(0, 0, w, h);
    }

    bool focusable = false;
    bool clips = false;
    bool passThrough = false;
    int layouts = 0;
    int invalidations = 0;
    // Runs inside layout(), after the count has gone up, so a hook sees layouts == 1 during the
    // first run.
    std::function<void()> onLayout;

    bool acceptsFocus() override { return focusable; }
    bool clipsHitTest() override { return clips; }
    bool ignoresHits() override { return passThrough; }
    void layout() override
    {
        ++layouts;
        if (onLayout)
            onLayout();
    }
    void layoutInvalidated() override { ++invalidations; }
};

// Hit tests with the identity as base: window points are root coordinates.
Layer* hit(Layer& root, float x, float y)
{
    return root.hitTest(Vec2(x, y), Matrix4());
}

TEST(LayerHitTest, AlphaBelowOneStepHidesTheSubtree)
{
    // One step of an 8-bit channel is 1/255, about 0.0039. 0.003 lies below it and 0.004 above, so
    // the pair brackets the threshold.
    for (float alpha : {0.003f, 0.004f}) {
        Probe parent(0, 0, 100, 100);
        Probe child(10, 10, 10, 10);
        parent.addChild(&child);
        parent.alpha = alpha;
        const bool visible = alpha > 0.0039f;
        EXPECT_EQ(hit(parent, 15, 15), visible ? &child : nullptr) << alpha;
        // A faint parent hides itself as well as its child, hence the second point outside the
        // child.
        EXPECT_EQ(hit(parent, 50, 50), visible ? &parent : nullptr) << alpha;
    }
}

TEST(LayerHitTest, HiddenLayersAreNotHit)
{
    Probe parent(0, 0, 100, 100);
    Probe child(10, 10, 10, 10);
    parent.addChild(&child);
    // The bit is or-ed in because the same field holds the pending layout flags.
    child.flags |= Layer::hidden;
    // A hidden child lets the point through to the parent behind it, whereas a hidden parent takes
    // its whole subtree out of the test.
    EXPECT_EQ(hit(parent, 15, 15), &parent);
    parent.flags |= Layer::hidden;
    EXPECT_EQ(hit(parent, 50, 50), nullptr);
}

TEST(LayerHitTest, ClippingStopsChildrenOutsideTheBounds)
{
    Probe parent(0, 0, 10, 10);
    Probe child(8, 8, 10, 10); // sticks out to (18, 18)
    parent.addChild(&child);
    // (15, 15) lies in the child's 8..18 but outside the parent's 0..10: without clipping, a child
    // is found beyond its parent.
    EXPECT_EQ(hit(parent, 15, 15), &child);
    parent.clips = true;
    EXPECT_EQ(hit(parent, 15, 15), nullptr);
    // (9, 9) lies in both, so clipping leaves this hit alone.
    EXPECT_EQ(hit(parent, 9, 9), &child);
}

TEST(LayerHitTest, IgnoringHitsPassesThemToChildren)
{
    Probe parent(0, 0, 100, 100);
    Probe child(10, 10, 10, 10);
    parent.addChild(&child);
    parent.passThrough = true;
    EXPECT_EQ(hit(parent, 15, 15), &child);
    // No child covers this point and the parent declines it, so there is no hit.
    EXPECT_EQ(hit(parent, 50, 50), nullptr);
}

TEST(LayerHitTest, LaterSiblingWinsAndBringToFrontChangesIt)
{
    Probe parent(0, 0, 100, 100);
    Probe first(10, 10, 20, 20);
    Probe second(15, 15, 20, 20);
    parent.addChild(&first);
    parent.addChild(&second);
    // The point lies in both siblings, 10..30 and 15..35. Later children are in front, so the last
    // one added wins.
    EXPECT_EQ(hit(parent, 20, 20), &second);
    first.bringToFront();
    EXPECT_EQ(hit(parent, 20, 20), &first);
    // Bringing to the front is a move to the end of the children list, which is the order hit
    // tests go by.
    EXPECT_EQ(parent.children.back(), &first);
}

TEST(LayerHitTest, PositionAnchorTransformAndScrolledBounds)
{
    Probe root(0, 0, 1000, 1000);
    // With the root passing hits through, a miss shows as null and not as the root, which covers
    // the whole area.
    root.passThrough = true;
    Probe centred(100, 50, 20, 10);
    centred.anchor = Vec2(0.5f, 0.5f); // covers x 90..110, y 45..55
    root.addChild(&centred);
    EXPECT_EQ(hit(root, 91, 46), &centred);
    EXPECT_EQ(hit(root, 111, 50), nullptr);

    // Doubled about the anchor: x 80..120.
    Matrix4 twice;
    twice.scale(2, 2, 1);
    centred.setTransform(twice);
    // x = 81 lies in the layer only once it is doubled, since it began at 90 before.
    EXPECT_EQ(hit(root, 81, 50), &centred);

    // Scrolled content: the bounds origin moves what is shown, not the layer.
    Probe scrolled(300, 300, 50, 50);
    // The origin is subtracted from the children: local y 120 appears at 300 + 120 - 100 = 320, so
    // the item covers y 320..330 and the point at 325 hits it.
    scrolled.bounds = Rect(0, 100, 50, 50);
    Probe item(0, 120, 10, 10); // at local y 120, shown 20 below the top
    scrolled.addChild(&item);
    root.addChild(&scrolled);
    EXPECT_EQ(hit(root, 305, 325), &item);
}

TEST(Layer2D, AnchorOffsetSnapsToWholePixels)
{
    // An odd size is needed here: half of 11 is 5.5, which puts the corner at 94.5. Snapping makes
    // that 95, and without it the fraction stays.
    Probe layer(100, 100, 11, 11);
    layer.anchor = Vec2(0.5f, 0.5f);
    Matrix4 snapped;
    layer.applyTransform(snapped);
    EXPECT_EQ(snapped.m[12], 95.0f);
    EXPECT_EQ(snapped.m[13], 95.0f);
    layer.pixelSnap = false;
    Matrix4 exact;
    layer.applyTransform(exact);
    EXPECT_EQ(exact.m[12], 94.5f);
}

TEST(Layer2D, SetTransformStoresOnlyWhatIsNotTheExactIdentity)
{
    Probe layer;
    Matrix4 m;
    m.translate(1, 0, 0);
    layer.setTransform(m);
    ASSERT_TRUE(layer.transform);
    // Setting the identity removes the stored matrix, so an empty transform stands for no
    // transform.
    layer.setTransform(Matrix4());
    EXPECT_FALSE(layer.transform);
    Matrix4 negativeZero;
    // -0.0f compares equal to 0.0f, yet this matrix must be stored. A check written with == on the
    // elements would drop it.
    negativeZero.m[12] = -0.0f;
    layer.setTransform(negativeZero);
    EXPECT_TRUE(layer.transform);
}

TEST(Layer2D, FrameFollowsTheAnchor)
{
    Probe layer;
    layer.anchor = Vec2(0.5f, 1.0f);
    layer.position.z = 3;
    // The position is where the anchor falls: 10 + 0.5 * 40 = 30 and 20 + 1.0 * 30 = 50. z is not
    // part of a frame and has to survive.
    layer.setFrame(10, 20, 40, 30);
    EXPECT_EQ(layer.position.x, 30.0f);
    EXPECT_EQ(layer.position.y, 50.0f);
    EXPECT_EQ(layer.position.z, 3.0f);
    // frame() goes the other way, taking the anchor's share of the size off the position again: 30
    // - 20 = 10 and 50 - 30 = 20.
    const Rect frame = layer.frame();
    EXPECT_EQ(frame.x, 10.0f);
    EXPECT_EQ(frame.y, 20.0f);
    EXPECT_EQ(frame.width, 40.0f);
    EXPECT_EQ(layer.size().y, 30.0f);
}

TEST(Layer, WindowTransformChainsFromTheRoot)
{
    Probe root(5, 0, 100, 100);
    Probe middle(10, 20, 50, 50);
    Probe leaf(1, 2, 5, 5);
    root.addChild(&middle);
    middle.addChild(&leaf);
    // Offsets add up from the root to the leaf: 5 + 10 + 1 = 16 and 0 + 20 + 2 = 22.
    const Matrix4 m = leaf.windowTransform(Matrix4());
    const Vec3 p = m.transformPoint(Vec3(0, 0, 0));
    EXPECT_EQ(p.x, 16.0f);
    EXPECT_EQ(p.y, 22.0f);
}

// A parent with one child, both laid out so no flag is pending.
struct Pair {
    Probe parent{0, 0, 100, 100};
    Probe child{0, 0, 10, 10};
    Pair()
    {
        parent.addChild(&child);
        // Adding the child left flags behind, and this pass clears them. The counters are zeroed
        // afterwards, so that they count the test's own steps alone.
        parent.layoutIfNeeded();
        parent.layouts = child.layouts = 0;
        parent.invalidations = child.invalidations = 0;
    }
};

TEST(LayerLayout, NewOriginFlagsNothingNewSizeFlagsBoth)
{
    Pair p;
    // Same size, new origin: scrolling costs no layout.
    p.child.setBounds(5, 5, 10, 10);
    EXPECT_EQ(p.child.flags, 0);
    EXPECT_EQ(p.parent.flags, 0);
    EXPECT_EQ(p.child.bounds.x, 5.0f);

    // The width goes from 10 to 12, so the child needs layout for its new size and the parent
    // needs it to arrange its children again.
    p.child.setBounds(5, 5, 12, 10);
    EXPECT_TRUE(p.child.flags & Layer::needsLayout);
    EXPECT_TRUE(p.parent.flags & Layer::needsLayout);
    EXPECT_TRUE(p.parent.flags & Layer::childNeedsLayout);
    p.parent.layoutIfNeeded();
    EXPECT_EQ(p.parent.layouts, 1);
    EXPECT_EQ(p.child.layouts, 1);
    EXPECT_EQ(p.parent.flags, 0);
    EXPECT_EQ(p.child.flags, 0);
}

TEST(LayerLayout, ResizingAChildDuringTheParentsLayoutDoesNotFlagTheParent)
{
    Pair p;
    // Growing by one on every run guarantees a real change of size; a fixed size could equal the
    // old one and flag nothing.
    p.parent.onLayout = [&] { p.child.setBounds(0, 0, p.child.bounds.width + 1, 10); };
    p.parent.setNeedsLayout();
    p.parent.layoutIfNeeded();
    EXPECT_EQ(p.parent.layouts, 1);
    EXPECT_EQ(p.child.layouts, 1) << "the child is laid out in the same pass";
    // If the parent were flagged by the changes it makes itself, its layout would never settle.
    EXPECT_EQ(p.parent.flags, 0);
}

TEST(LayerLayout, LayoutThatInvalidatesItselfRunsAgain)
{
    Pair p;
    p.child.onLayout = [&] {
        // Limited to the first run, as a hook that flagged its layer every time would keep asking
        // for more.
        if (p.child.layouts == 1)
            p.child.setNeedsLayout();
    };
    p.child.setNeedsLayout();
    p.parent.layoutIfNeeded();
    EXPECT_EQ(p.child.layouts, 2);
    // The parent only passes the request down. A child's setNeedsLayout does not make the parent
    // lay itself out.
    EXPECT_EQ(p.parent.layouts, 0);
    EXPECT_FALSE(p.child.flags & Layer::inLayout);
}

TEST(LayerLayout, InvalidationClimbsToTheFirstFlaggedAncestor)
{
    Probe root, middle, leaf, sibling;
    root.addChild(&middle);
    middle.addChild(&leaf);
    middle.addChild(&sibling);
    // The leaf's counter is not reset with the others: building the tree must not have raised it,
    // and the check at the end relies on a total of 1.
    root.layoutIfNeeded();
    root.invalidations = middle.invalidations = 0;
    leaf.setNeedsLayout();
    EXPECT_EQ(middle.invalidations, 1);
    EXPECT_EQ(root.invalidations, 1);
    // The climb stops at middle, which already carries childNeedsLayout, so root hears nothing
    // more. This relies on a flagged layer always having flagged ancestors.
    sibling.setNeedsLayout();
    EXPECT_EQ(middle.invalidations, 1) << "already knew a child needs layout";
    EXPECT_EQ(root.invalidations, 1);
    leaf.setNeedsLayout();
    EXPECT_EQ(leaf.invalidations, 1) << "already flagged";
}

TEST(LayerTree, AddChildMovesAndPropagatesPendingLayout)
{
    Probe root, a, b, pending;
    root.addChild(&a);
    root.addChild(&b);
    root.layoutIfNeeded();
    root.addChild(&a); // again: moved to the end
    // Adding a child again must not list it twice.
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0], &b);
    EXPECT_EQ(root.children[1], &a);

    root.layoutIfNeeded();
    b.layoutIfNeeded();
    b.invalidations = 0;
    root.invalidations = 0;
    // Flagged while it has no parent, so its request cannot climb until addChild carries it into
    // the tree.
    pending.setNeedsLayout();
    b.addChild(&pending);
    EXPECT_TRUE(root.flags & Layer::childNeedsLayout);
    EXPECT_TRUE(b.flags & Layer::needsLayout);
    EXPECT_EQ(root.invalidations, 0) << "the pending child flags ancestors silently";
    // This one call comes from b's own need for layout after gaining a child.
    EXPECT_EQ(b.invalidations, 1);
    EXPECT_EQ(pending.parent, &b);
}

TEST(LayerTree, RemoveAndDestroyLeaveNoDanglingLinks)
{
    Probe root;
    // On the heap, so that it can be destroyed in the middle of the test while its parent and
    // child live on.
    auto middle = std::make_unique<Probe>();
    Probe leaf;
    root.addChild(middle.get());
    middle->addChild(&leaf);
    root.layoutIfNeeded();

    middle->removeFromParent();
    EXPECT_TRUE(root.children.empty());
    EXPECT_TRUE(root.flags & Layer::needsLayout);
    EXPECT_EQ(middle->parent, nullptr);
    // Removal detaches the layer together with its subtree, so the leaf stays below middle.
    EXPECT_TRUE(leaf.isDescendantOf(middle.get()));
    EXPECT_FALSE(leaf.isDescendantOf(&root));

    root.addChild(middle.get());
    middle.reset();
    EXPECT_TRUE(root.children.empty()) << "a destroyed layer leaves its parent";
    EXPECT_EQ(leaf.parent, nullptr) << "and orphans its children";
}

// root: a, group (b hidden, c with its own child c1), d
struct FocusTree {
    Probe root, a, group, b, c, c1, d;
    FocusTree()
    {
        root.addChild(&a);
        root.addChild(&group);
        group.addChild(&b);
        group.addChild(&c);
        c.addChild(&c1);
        root.addChild(&d);
        // The group is left out, so the search has to pass through it to reach its children.
        for (Probe* p : {&a, &b, &c, &c1, &d})
            p->focusable = true;
        // b can take focus but is hidden, so every walk below must step over it.
        b.flags |= Layer::hidden;
    }
};

TEST(LayerFocus, TabOrderSkipsHiddenAndDoesNotWrap)
{
    FocusTree t;
    // A null start means no current child: forward begins at the first child and backward at the
    // last.
    EXPECT_EQ(t.root.nextFocusable(nullptr, true), &t.a);
    // From a the search climbs to root, enters the group, passes hidden b and finds c.
    EXPECT_EQ(t.a.nextFocusable(&t.a, true), &t.c);
    EXPECT_EQ(t.c.nextFocusable(&t.c, true), &t.d) << "a focusable layer's subtree is skipped";
    EXPECT_EQ(t.d.nextFocusable(&t.d, true), nullptr);

    EXPECT_EQ(t.root.nextFocusable(nullptr, false), &t.d);
    EXPECT_EQ(t.d.nextFocusable(&t.d, false), &t.c);
    EXPECT_EQ(t.c.nextFocusable(&t.c, false), &t.a);
    EXPECT_EQ(t.a.nextFocusable(&t.a, false), nullptr);

    EXPECT_EQ(t.root.nextFocusable(&t.c, true), nullptr) << "not a child of root";
    t.c.focusable = false;
    // Once c cannot take focus itself, its subtree is searched and c1 is found.
    EXPECT_EQ(t.a.nextFocusable(&t.a, true), &t.c1);
}

TEST(LayerFocus, WideTreeWithoutFocusableLayersEnds)
{
    // Every subtree is searched once; a search that climbed back out of
    // each child would take 2^64 steps here.
    Probe root;
    std::vector<std::unique_ptr<Probe>> groups;
    for (int i = 0; i < 64; ++i) {
        groups.push_back(std::make_unique<Probe>());
        root.addChild(groups.back().get());
    }
    EXPECT_EQ(root.nextFocusable(nullptr, true), nullptr);
    // Nothing comes before the first group, so the backward search climbs to the root and ends
    // there.
    EXPECT_EQ(groups[0]->nextFocusable(groups[0].get(), false), nullptr);
    groups[63]->focusable = true;
    EXPECT_EQ(groups[0]->nextFocusable(groups[0].get(), true), groups[63].get());
}

} // namespace
