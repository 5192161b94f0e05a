// test-labels: widgets-core
// The core widgets together, drawn by the software back end and compared
// with a golden picture: a window-style panel holding a pressed and a
// disabled button, a link, a scroll layer with its bar and a multi-line
// field with a selection.
#include "ui/widgets/Button.h"
#include "ui/widgets/ImageLayer.h"
#include "ui/widgets/PanelLayer.h"
#include "ui/widgets/ScrollLayer.h"
#include "ui/widgets/TextLayer.h"
#include "ui/widgets/TextLinkButton.h"

#include "core/utils/TextUtils.h"
#include "platform/ie/ManualThreadQueue.h"
#include "platform/win/WindowPixo.h"
#include "render/BitmapManager.h"
#include "render/ProbeLayer.h"
#include "support/GoldenImage.h"
#include "support/PinnedFonts.h"
#include "support/PlatformTesting.h"
#include "support/SoftwareFrame.h"
#include "support/SoftwareWindow.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tesvara;

// The layer tree is built under one root, then drawn three times with a scroll and clock steps in
// between; only the frame buffer left by the last drawing is compared.
TEST(WidgetsGolden, PanelWithButtonsLinkScrollerAndField)
{
    // Time is moved by hand through step(), so the picture does not hang on how fast the machine
    // draws.
    test::TestClock clock;
    ManualThreadQueue queue;
    BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
    test::usePinnedFonts();

    const int width = 360;
    const int height = 280;
    test::SoftwareWindow window(width, height);
    std::vector<std::string> log;
    test::ProbeLayer root("root", &log, 0, 0, static_cast<float>(width), static_cast<float>(height));
    test::coverWindowInPixels(root, width, height);
    // An opaque fill gives every frame the same background for translucent parts to blend with.
    root.onDraw = [](Window* w) { w->clear(0.15f, 0.17f, 0.2f, 1.0f); };

    PanelLayer panel;
    panel.setStyle(PanelLayer::StyleWindow);
    panel.setResizable(true);
    panel.setFrame(30, 30, 300, 220);
    panel.addTitleButton(getUiPart("search.clearx"), getUiPart("search.clearx.dn"), [] {});
    root.addChild(&panel);

    Button pressed;
    pressed.setImages(getUiPart("ln.pageskip"), getUiPart("ln.pageskip.dn"));
    pressed.position = Vec3(16, 40, 0);
    pressed.setPressed(true);
    panel.addChild(&pressed);
    Button disabled;
    disabled.setImages(getUiPart("ln.pageskip"), getUiPart("ln.pageskip.dn"));
    disabled.position = Vec3(60, 40, 0);
    disabled.setEnabled(false);
    panel.addChild(&disabled);

    TextLinkButton link;
    link.setText(L"Forgot your password?");
    link.position = Vec3(110, 44, 0);
    panel.addChild(&link);

    // Stripes taller than the viewport, scrolled a little.
    ScrollLayer scroller;
    scroller.position = Vec3(16, 104, 0);
    scroller.setBounds(0, 0, 120, 100);
    Layer2D stripes;
    // Ten bands of 40 fill the height of 400, which leaves 300 to scroll in a viewport of 100.
    stripes.setBounds(0, 0, 120, 400);
    std::vector<ImageLayer*> bands;
    for (int i = 0; i < 10; ++i) {
        // Odd bands take the first image and even ones the second, so band 3 is a
        // "listview.sel.bg" strip starting at 120.
        ImageLayer* band = new ImageLayer(getUiPart(i % 2 ? "listview.sel.bg" : "status.bg"));
        band->setFrame(0, static_cast<float>(i * 40), 107, 40);
        stripes.addChild(band);
        // The pointers are kept because the test deletes the bands itself at the end.
        bands.push_back(band);
    }
    scroller.setContentLayer(&stripes);
    panel.addChild(&scroller);

    TextLayer field(14);
    field.setFont(14, true);
    field.setMultiline(true);
    field.position = Vec3(150, 104, 0);
    field.setBounds(0, 0, 134, 16 * 6);
    field.setText(L"The quick brown fox jumps over the lazy dog.\nSecond paragraph.");
    // Offset 4 skips "The " and puts the start of the selection at the q of "quick".
    field.setSelection(4, 26);
    field.setOption(TextLayer::Editable, false);
    panel.addChild(&field);

    window.setRootLayer(&root);
    panel.show();
    window.renderFrame();
    // At 37 the viewport shows content from 37 to 137: the last 3 units of band 0, all of bands 1
    // and 2, and the first 17 of band 3. Cut bands at both edges make clipping visible in the
    // picture.
    scroller.scrollTo(37, false);
    clock.step(0.3);
    window.renderFrame();
    clock.step(0.01);
    window.requestRedraw();
    window.renderFrame();
    // A panel still partly transparent would mix with the root's colour and upset the comparison,
    // so its opacity is checked on its own.
    EXPECT_EQ(panel.alpha, 1.0f);
    // The window was declared before the root and so is destroyed after it; detaching here keeps
    // it from holding a pointer to a dead layer. The finished frame is still read below.
    window.setRootLayer(nullptr);
    ASSERT_TRUE(window.frameBuffer);
    // Anti-aliased text may shade a little differently with another FreeType.
    EXPECT_TRUE(test::matchesGoldenWithin(*window.frameBuffer, "ui/widgets-core.png", 8, 60));

    // The bands go while their parent is still in scope, after the window has let go of the tree.
    for (ImageLayer* band : bands)
        delete band;
    queue.runUntilIdle();
}
