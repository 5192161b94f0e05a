// test-labels: platform-window
#include "platform/win/WindowPixo.h"
#include "support/GoldenImage.h"
#include "support/GoldenLayerTree.h"
#include "support/SoftwareFrame.h"
#include "support/SoftwareWindow.h"

#include <gtest/gtest.h>

using namespace tesvara;

// Draws the shared layer tree on a software window of the tree's own size, then compares the frame
// buffer, which must exist by then, with the golden image.
TEST(WindowPixoGolden, ASmallLayerTree)
{
    test::GoldenLayerTree tree;
    test::SoftwareWindow window(tree.width, tree.height);
    tree.drawOn(window);
    ASSERT_TRUE(window.frameBuffer);
    EXPECT_TRUE(test::matchesGolden(*window.frameBuffer, test::GoldenLayerTree::golden));
}
