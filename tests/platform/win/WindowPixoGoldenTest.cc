// test-labels: platform-window
#include "platform/win/WindowPixo.h"
#include "render/Bitmap.h"
#include "support/GoldenImage.h"
#include "support/LayerTreeScene.h"

#include <gtest/gtest.h>

using namespace tesvara;

namespace {

class FixedScreen : public Screen {
public:
    Rect frame() override { return Rect(0, 0, 64, 48); }
};

} // namespace

TEST(WindowPixoGolden, ASmallLayerTree)
{
    WindowPixo window(boost::shared_ptr<Screen>(new FixedScreen));
    window.openFrameBuffer(64, 48);
    window.setViewport(64, 48);
    window.applyViewport();
    window.resetInput();

    test::LayerTreeScene scene;
    window.setRootLayer(&scene.root);
    window.renderFrame();
    window.setRootLayer(nullptr);
    ASSERT_TRUE(window.frameBuffer);
    EXPECT_TRUE(test::matchesGolden(*window.frameBuffer, test::LayerTreeScene::golden));
}
