// test-labels: widgets-panels
// The notice panel: its row centred on the plate, the auto-hide timer, the
// search field closing it, the "here" link and clicks on the bare plate,
// under the test clock with the manual task queue.
#include "ui/widgets/NotificationPanel.h"

#include "support/WidgetHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tesvara;
using tesvara::test::WidgetHarness;

namespace {

bool isHidden(const Layer& layer)
{
    return (layer.flags & Layer::hidden) != 0;
}

class NotificationPanelTest : public ::testing::Test {
protected:
    NotificationPanelTest()
    {
        panel.setSearchOpenSignal(&searchOpened);
        h.root.addChild(&panel);
    }

    // Steps the clock, runs what the timer posted, draws a frame.
    void wait(double seconds)
    {
        h.clock.step(seconds);
        h.queue.runUntilIdle();
        h.frame(0.0);
    }
    // The fade-in (0.25 s) has ended and the timer runs.
    void fadeIn()
    {
        h.frame(0.26);
        h.frame(0.0);
        ASSERT_EQ(panel.alpha, 1.0f);
        ASSERT_TRUE(panel.timer().isRunning());
    }

    WidgetHarness h{1000, 600};
    sigslot::signal1<bool> searchOpened;
    NotificationPanel panel;
};

} // namespace

TEST_F(NotificationPanelTest, TheRowIsCentredOnItsPlate)
{
    panel.showPreviousFeedNotice();
    EXPECT_EQ(panel.position.x, 500.0f) << "top centre of the window";
    EXPECT_EQ(panel.position.y, 30.0f);
    h.frame(0.0);
    // Any icon and text: the plate hugs them with 18 pixels either side.
    const float iconWidth = panel.iconLayer().bounds.width;
    const float textWidth = panel.firstTextLayer().bounds.width;
    ASSERT_GT(textWidth, 0.0f);
    const float t = iconWidth + textWidth + 10;
    const float cx = roundHalfAway((900 - t) / 2);
    EXPECT_EQ(panel.plateRect().x, cx - 18);
    EXPECT_EQ(panel.plateRect().width, t + 36);
    EXPECT_EQ(panel.plateRect().y, 18.0f);
    EXPECT_EQ(panel.plateRect().height, 37.0f);
    EXPECT_EQ(panel.firstTextLayer().frame().x, cx + iconWidth + 10);
    EXPECT_TRUE(isHidden(panel.link())) << "no link without a second text";

    // A known row: an icon 32 wide and a text 500 wide, 10 apart, make 542
    // pixels centred in the 900-pixel window at 179; the plate reaches 18
    // beyond them either side, and both are centred in the 73-pixel band.
    BitmapRef icon = Bitmap::create(32, 32);
    BitmapRef text = Bitmap::create(500, 18);
    panel.showMessage(L"x", BitmapSlice(icon));
    panel.firstTextLayer().setImage(BitmapSlice(text));
    panel.firstTextLayer().setBounds(0, 0, 500, 18);
    panel.setNeedsLayout();
    h.frame(0.0);
    EXPECT_EQ(panel.plateRect().x, 161.0f);
    EXPECT_EQ(panel.plateRect().width, 578.0f);
    EXPECT_EQ(panel.firstTextLayer().frame().x, 221.0f);
    EXPECT_EQ(panel.iconLayer().frame().x, 179.0f);
    EXPECT_EQ(panel.iconLayer().frame().y, 21.0f);
    EXPECT_EQ(panel.firstTextLayer().frame().y, roundHalfAway((73 - 18) / 2.0f));
}

TEST_F(NotificationPanelTest, ThePageFeedNoticeCarriesItsLinkInTheRow)
{
    panel.showPageFeedNotice();
    h.frame(0.0);
    EXPECT_FALSE(isHidden(panel.link()));
    EXPECT_EQ(panel.secondText(), L" to go back to your previous feed instead.");
    const float first = panel.firstTextLayer().frame().x;
    const Rect link = panel.link().frame();
    EXPECT_EQ(link.x, first + panel.firstTextLayer().bounds.width + 3);
    EXPECT_EQ(panel.secondTextLayer().frame().x, link.x + link.width + 3);
    const float t = panel.iconLayer().bounds.width + panel.firstTextLayer().bounds.width + link.width +
                    panel.secondTextLayer().bounds.width + 16;
    EXPECT_EQ(panel.plateRect().width, t + 36);
}

TEST_F(NotificationPanelTest, ASentMessageHidesAfterThreeSecondsTheNextNoticeAfterFive)
{
    panel.showMessageSent(Vec2(300, 200));
    EXPECT_EQ(panel.position.x, 300.0f);
    EXPECT_EQ(panel.position.y, 200.0f);
    EXPECT_EQ(panel.firstText(), L"Your message has been sent!");
    fadeIn();
    wait(2.9);
    EXPECT_EQ(panel.fadeTarget(), 1.0f);
    wait(0.11);
    EXPECT_EQ(panel.fadeTarget(), 0.0f) << "hidden after 3 s";
    h.frame(0.3);
    EXPECT_TRUE(isHidden(panel));
    EXPECT_TRUE(panel.firstText().empty());
    EXPECT_EQ(panel.position.x, 500.0f) << "back at the top";

    panel.showDiscoverFallbackNotice();
    fadeIn();
    wait(4.9);
    EXPECT_EQ(panel.fadeTarget(), 1.0f);
    wait(0.11);
    EXPECT_EQ(panel.fadeTarget(), 0.0f) << "5 s again";
}

TEST_F(NotificationPanelTest, ANoticeOnAShownPanelKeepsTheRunningTimer)
{
    panel.showDiscoverFallbackNotice();
    fadeIn();
    wait(3.0);
    panel.showPreviousFeedNotice();
    EXPECT_TRUE(panel.firstText().find(L"previous feed") != std::wstring::npos) << "replaced at once";
    wait(1.0);
    wait(1.01);
    EXPECT_EQ(panel.fadeTarget(), 0.0f) << "gone when the first timer fired";
}

TEST_F(NotificationPanelTest, OpeningTheSearchFieldHidesItAndItStopsListening)
{
    panel.showDiscoverFallbackNotice();
    fadeIn();
    EXPECT_TRUE(panel.isListeningToSearch());
    searchOpened.emit(false);
    EXPECT_EQ(panel.fadeTarget(), 1.0f) << "closing the field changes nothing";
    searchOpened.emit(true);
    EXPECT_EQ(panel.fadeTarget(), 0.0f);
    h.frame(0.3);
    EXPECT_TRUE(isHidden(panel));
    EXPECT_FALSE(panel.isListeningToSearch());

    // No longer listening: a show by another road is not hidden by the field.
    panel.show();
    searchOpened.emit(true);
    EXPECT_EQ(panel.fadeTarget(), 1.0f);

    // A sent message hidden by the field takes its timer with it: the next
    // notice is neither cut short by that timer nor given its 3 seconds.
    panel.showMessageSent(Vec2(300, 200));
    fadeIn();
    searchOpened.emit(true);
    h.frame(0.3);
    ASSERT_TRUE(isHidden(panel));
    wait(2.5);
    panel.showPreviousFeedNotice();
    h.frame(0.1);
    wait(0.2);
    EXPECT_EQ(panel.fadeTarget(), 1.0f) << "when the sent message's timer would have fired";
    h.frame(0.2);
    ASSERT_EQ(panel.alpha, 1.0f);
    wait(4.5);
    EXPECT_EQ(panel.fadeTarget(), 1.0f) << "5 s, not 3";
    wait(0.6);
    EXPECT_EQ(panel.fadeTarget(), 0.0f);
    h.frame(0.3);
    panel.show();

    // The slot alone.
    panel.hideIf(false);
    EXPECT_EQ(panel.fadeTarget(), 1.0f);
    panel.hideIf(true);
    EXPECT_EQ(panel.fadeTarget(), 0.0f);
}

TEST_F(NotificationPanelTest, ClicksOnTheBarePlateReachTheLayerBelowAndOnTheTextStop)
{
    panel.showDiscoverFallbackNotice();
    fadeIn();
    // A sibling below the panel, as the wall lies below the display.
    test::ProbeLayer wall("wall", &h.log, 0, 0, 1000, 600);
    wall.takesMouse = true;
    h.root.addChild(&wall);
    panel.bringToFront();
    h.frame(0.0);
    const Rect plate = panel.plateRect();
    const float left = panel.frame().x;
    // Inside the plate, left of the icon.
    h.log.clear();
    h.click(left + plate.x + 6, 30 + 36);
    ASSERT_FALSE(h.log.empty());
    EXPECT_EQ(h.log.front().rfind("wall.down", 0), 0u) << h.log.front();

    // On the text: the panel consumes the press, nothing changes.
    const Rect text = panel.firstTextLayer().frame();
    h.log.clear();
    h.click(left + text.x + 20, 30 + text.y + text.height / 2);
    EXPECT_TRUE(h.log.empty()) << h.log.front();
    EXPECT_EQ(panel.fadeTarget(), 1.0f);
    EXPECT_EQ(panel.frame().x, left) << "not moved";
    wall.removeFromParent();
}
