// test-labels: platform-window
#include "platform/win/WindowPixo.h"
#include "support/GoldenImage.h"
#include "support/GoldenLayerTree.h"
#include "support/SoftwareFrame.h"

#include <gtest/gtest.h>

using namespace tesvara;

TEST(WindowPixoGolden, ASmallLayerTree)
{
    test::GoldenLayerTree tree;
    WindowPixo window(boost::shared_ptr<Screen>(new test::FixedSizeScreen(tree.width, tree.height)));
    window.openFrameBuffer(tree.width, tree.height);
    window.setViewport(tree.width, tree.height);
    window.applyViewport();
    window.resetInput();
    tree.drawOn(window);
    ASSERT_TRUE(window.frameBuffer);
    EXPECT_TRUE(test::matchesGolden(*window.frameBuffer, test::GoldenLayerTree::golden));
}
