/*
 * Builds the top bar and turns its clicks into calls: back, forward, minimise and close go to the
 * controller singleton, sign-in to the login manager or the login panel. The constructor sets
 * pictures, callbacks and children, then posts a job that reads the first login state; later
 * states arrive through a signal into the same handler. Child frames depend only on the bar's
 * width, and the background strip is drawn apart from draw, by drawInHud.
 */
#include "ui/viewer/UpperNavLayer.h"

#include "core/msg/login/LoginManager.h"
#include "core/utils/ThreadQueue.h"
#include "render/Window.h"
#include "stats/Stats.h"
#include "ui/viewer/HudLayer.h"
#include "ui/viewer/UIController.h"
#include "ui/widgets/SliceFrame.h"

#include <boost/make_shared.hpp>

namespace tesvara {

namespace {

const float kSearchWidth = 260.0f;
// From the bar's right edge to the search field's left edge.
const float kSearchFromRight = 329.0f;
const float kNavPathX = 134.0f;
const float kSeparatorAlpha = 0.15f;
const Vec2 kLoginPanelPoint(8.0f, 56.0f);

} // namespace

UpperNavLayer::UpperNavLayer() : background_(getUiPart("un.bg")), alive_(boost::make_shared<bool>(true))
{
    loginButton.setImages(getUiPart("un.login"), getUiPart("un.login.dn"));
    backButton.setImages(getUiPart("un.back"), getUiPart("un.back.dn"));
    forwardButton.setImages(mirroredSlice(getUiPart("un.back")), mirroredSlice(getUiPart("un.back.dn")));
    minimizeButton.setImages(getUiPart("un.minimize"), getUiPart("un.minimize.dn"));
    closeButton.setImages(getUiPart("icon.close"), getUiPart("icon.close.dn"));
    backButton.setEnabled(false);
    forwardButton.setEnabled(false);

    loginButton.setClickCallback([this] { loginClicked(); });
    backButton.setClickCallback([] { UIController::instance()->goBack(); });
    forwardButton.setClickCallback([] { UIController::instance()->goForward(); });
    minimizeButton.setClickCallback([] {
        Stats::instance()->recordExit(8);
        UIController::instance()->minimize();
    });
    closeButton.setClickCallback([] {
        Stats::instance()->recordExit(1);
        UIController::instance()->close();
    });

    addChild(&loginButton);
    addChild(&backButton);
    addChild(&forwardButton);
    addChild(&navPath);
    addChild(&search);
    addChild(&closeButton);
    addChild(&minimizeButton);
    setBounds(0.0f, 0.0f, 0.0f, preferredHeight);

    loginStateChanged.connect(this, &UpperNavLayer::onLoginState);
    // The posted job captures a plain this, so it also carries a weak pointer to the flag: once
    // the destructor has dropped the flag, the job does nothing.
    const boost::weak_ptr<bool> alive = alive_;
    ThreadQueue::getInstance()->post([this, alive] {
        if (alive.lock())
            onLoginState(LoginManager::getInstance()->state());
    });
}

UpperNavLayer::~UpperNavLayer()
{
    alive_.reset();
}

void UpperNavLayer::setNavEnabled(bool back, bool forward)
{
    backButton.setEnabled(back);
    forwardButton.setEnabled(forward);
}

void UpperNavLayer::onLoginState(const std::wstring& state)
{
    const bool signed_ = state == LoginManager::kLoggedIn;
    // A repeated state changes nothing. signedIn_ starts false, which matches the sign-in pictures
    // set by the constructor.
    if (signed_ == signedIn_)
        return;
    signedIn_ = signed_;
    if (signed_)
        loginButton.setImages(getUiPart("un.logout"), getUiPart("un.logout.dn"));
    else
        loginButton.setImages(getUiPart("un.login"), getUiPart("un.login.dn"));
    // The same frame as in layout, so the button keeps its 74 by 32 whichever pictures it shows.
    loginButton.setFrame(0.0f, 0.0f, 74.0f, 32.0f);
    requestRedraw();
}

void UpperNavLayer::loginClicked()
{
    LoginManager* login = LoginManager::getInstance();
    // Null when the bar does not hang in a HudLayer; a click while signed out then does nothing. A
    // login state that is neither in nor out also ignores the click.
    HudLayer* hud = dynamic_cast<HudLayer*>(parent);
    if (login->isLoggedIn())
        login->logout();
    else if (login->isLoggedOut() && hud)
        hud->panels.showLoginPanel(kLoginPanelPoint);
}

void UpperNavLayer::layout()
{
    const float width = bounds.width;
    loginButton.setFrame(0.0f, 0.0f, 74.0f, 32.0f);
    backButton.setFrame(74.0f, 0.0f, 25.0f, 36.0f);
    forwardButton.setFrame(98.0f, 0.0f, 25.0f, 36.0f);
    // In a bar 1000 wide this runs from 134 to 666, 5 short of the search field, which takes 671
    // to 931; minimise starts at 941 and close at 966.
    navPath.setFrame(kNavPathX, 4.0f, width - kSearchFromRight - 5.0f - kNavPathX, 27.0f);
    search.setFrame(width - kSearchFromRight, 3.0f, kSearchWidth, 26.0f);
    minimizeButton.setFrame(width - 59.0f, 0.0f, 34.0f, 34.0f);
    closeButton.setFrame(width - 34.0f, 0.0f, 34.0f, 34.0f);
}

void UpperNavLayer::draw(Window* window_)
{
    window_->setAlpha(kSeparatorAlpha);
    // With the frames from layout the lines stand at x 74 and 123, on either side of the back and
    // forward pair.
    for (const Button* button : {&loginButton, &forwardButton}) {
        const float x = button->position.x + button->bounds.width;
        window_->drawQuad(Quad::fromRect(Rect(x, 6.0f, 1.0f, 22.0f), 0.0f));
    }
    window_->setAlpha(1.0f);
}

void UpperNavLayer::drawInHud(Window* window_, float width)
{
    window_->setAlpha(alpha);
    // Uses the bar's own y, so the strip moves with the bar, while x starts at the display's left
    // edge.
    drawSliceIn(window_, background_, 0.0f, position.y, width, background_.height);
    window_->setAlpha(1.0f);
}

} // namespace tesvara
