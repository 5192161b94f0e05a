/*
 * Builds a fixed-size popup out of pre-rendered text, an image button and a text link, and stacks
 * them by hand in layout. Both click handlers hide the panel and differ in what follows. Signing
 * up opens the site page straight away, while the login link sets a flag that didHide reads once
 * the panel has gone; didHide then asks the parent to show its login panel.
 */
#include "ui/widgets/RegistrationPanel.h"

#include "core/utils/ServiceAddress.h"
#include "render/FtFont.h"
#include "ui/widgets/LoginPanelHost.h"
#include "ui/widgets/ViewerServices.h"

#include <boost/bind/bind.hpp>

namespace tesvara {

namespace {

const float kWidth = 240.0f;
const float kHeight = 170.0f;
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// A text that yields no bitmap gives an empty slice, so the image layers can be built without a
// null check.
BitmapSlice renderedLine(const wchar_t* text)
{
    const BitmapRef bitmap =
        FtFont::get(0, 13, 0, FT_ENCODING_UNICODE)->renderTextInWidth(text, static_cast<int>(kWidth), kWhite, 0);
    return bitmap ? BitmapSlice(bitmap) : BitmapSlice();
}

float centred(float width)
{
    return roundHalfAway((kWidth - width) / 2);
}

} // namespace

RegistrationPanel::RegistrationPanel()
    : texts_{ImageLayer(renderedLine(L"Share cool stuff with your friends.")),
             ImageLayer(renderedLine(L"It takes 30 seconds to get started.")),
             ImageLayer(renderedLine(L"Already signed up?"))}
{
    setStyle(StylePopup);
    addTitleButton(getUiPart("icon.close"), getUiPart("icon.close.dn"), boost::bind(&PanelLayer::hide, this));
    signUp_.setImages(getUiPart("login.register"), getUiPart("login.register.dn"));
    signUp_.setClickCallback(boost::bind(&RegistrationPanel::signUpClicked, this));
    login_.setText(L"Click Here");
    login_.setColor(0.2f, 0.6f, 0.95f, 1.0f);
    login_.setClickCallback(boost::bind(&RegistrationPanel::loginClicked, this));
    for (ImageLayer& text : texts_)
        addChild(&text);
    addChild(&signUp_);
    addChild(&login_);
    setBounds(0.0f, 0.0f, kWidth, kHeight);
}

RegistrationPanel::~RegistrationPanel() {}

const wchar_t* const RegistrationPanel::kSiteName = L"registration site";

std::wstring RegistrationPanel::signUpUrl()
{
    return ServiceAddress::webUrl(L"RegistrationPanel", L"SignUpUrl");
}

void RegistrationPanel::signUpClicked()
{
    hide();
    ViewerServices::instance()->openSitePage(signUpUrl(), kSiteName);
}

void RegistrationPanel::loginClicked()
{
    showLogin_ = true;
    hide();
}

void RegistrationPanel::layout()
{
    PanelLayer::layout();
    // The link's width is read below, so its own pending layout has to run first.
    login_.layoutIfNeeded();
    ImageLayer& first = texts_[0];
    ImageLayer& second = texts_[1];
    ImageLayer& third = texts_[2];
    first.setFrame(centred(first.bounds.width), 30.0f, first.bounds.width, first.bounds.height);
    second.setFrame(centred(second.bounds.width), 30.0f + first.bounds.height, second.bounds.width,
                    second.bounds.height);
    const Rect secondFrame = second.frame();
    signUp_.setFrame(centred(signUp_.bounds.width), secondFrame.y + secondFrame.height + 2.0f, signUp_.bounds.width,
                     signUp_.bounds.height);
    const Rect button = signUp_.frame();
    // The third line and the link are centred as one row with a gap of 3: widths 111 and 60 leave
    // 240 - 111 - 3 - 60 = 66, so the text starts at 33 and the link at 33 + 111 + 3 = 147.
    const float x3 = roundHalfAway((kWidth - third.bounds.width - 3.0f - login_.bounds.width) / 2);
    const float y3 = button.y + button.height + 5.0f;
    third.setFrame(x3, y3, third.bounds.width, third.bounds.height);
    login_.setFrame(x3 + third.bounds.width + 3.0f, y3, login_.bounds.width, login_.bounds.height);
}

void RegistrationPanel::didHide()
{
    if (!showLogin_)
        return;
    // Cleared before the host is called, so that a later hide by the close button does not bring
    // up the login panel.
    showLogin_ = false;
    if (LoginPanelHost* host = dynamic_cast<LoginPanelHost*>(parent))
        host->showLoginPanel(Vec2(position.x, position.y));
}

} // namespace tesvara
