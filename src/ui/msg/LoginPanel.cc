/*
 * Builds the sign-in popup, lays it out by fixed coordinates and drives one login attempt at a
 * time. A click on the button, or Enter in a field, leads to submit, which passes both texts to
 * the login manager and locks further attempts through canSubmit_. The answer comes back through
 * the loginStateChanged signal into onLoginState, which closes the panel or unlocks it for another
 * try. Hiding empties the fields and unlocks it too.
 */
#include "ui/msg/LoginPanel.h"

#include "core/msg/login/LoginManager.h"
#include "core/utils/ServiceAddress.h"
#include "render/LayerEvent.h"
#include "render/Window.h"
#include "ui/widgets/RegistrationPanel.h"
#include "ui/widgets/ViewerServices.h"

#include <boost/bind/bind.hpp>

namespace tesvara {

namespace {

const float kLabelColour[4] = {0.3f, 0.3f, 0.3f, 1.0f};
// Glyphs are tinted with the colour twice: the typed text shows near black,
// darker than the placeholders.
const float kFieldTextColour[4] = {0.2f, 0.2f, 0.2f, 1.0f};

// Renders a placeholder once, at construction; draw reuses the bitmap while the field is empty.
BitmapRef label(const wchar_t* text)
{
    return FtFont::get(0, 13, 0, FT_ENCODING_UNICODE)->renderTextInWidth(text, 100, kLabelColour, 0);
}

} // namespace

LoginPanel::LoginPanel()
    : statusText_(13),
      emailField_(13),
      passwordField_(13),
      logo_(getUiPart("logo.halvoran")),
      emailLabel_(label(L"Email")),
      passwordLabel_(label(L"Password")),
      fieldBackground_(getUiPart("shared.textfield.bg"), 2.0f, false)
{
    setStyle(StylePopup);
    addTitleButton(getUiPart("icon.close"), getUiPart("icon.close.dn"), boost::bind(&PanelLayer::hide, this));
    setBounds(0.0f, 0.0f, 236.0f, 148.0f);

    emailField_.setFont(13, true);
    passwordField_.setFont(13, true);
    // The fields lie on a light ground: the default grey, meant for dark
    // panels, would hardly show there, and the caret (drawn in the text's
    // colour) not at all.
    for (TextLayer* field : {static_cast<TextLayer*>(&emailField_), static_cast<TextLayer*>(&passwordField_)})
        field->setTextColor(kFieldTextColour[0], kFieldTextColour[1], kFieldTextColour[2], kFieldTextColour[3]);
    forgotLink_.setText(L"Forgot?");
    forgotLink_.setClickCallback(boost::bind(&LoginPanel::openForgotPassword, this));
    signUpLink_.setText(L"Sign Up");
    signUpLink_.setClickCallback(boost::bind(&LoginPanel::openSignUp, this));
    loginButton_.setImages(getUiPart("login.login"), getUiPart("login.login.dn"));
    loginButton_.setBounds(0.0f, 0.0f, 67.0f, 22.0f);
    loginButton_.setClickCallback(boost::bind(&LoginPanel::submit, this));

    addChild(&emailField_);
    addChild(&passwordField_);
    addChild(&forgotLink_);
    addChild(&signUpLink_);
    addChild(&loginButton_);

    // The signal reports only later changes, so the present state is read here once.
    statusText_.setText(LoginManager::getInstance()->state());
    loginStateChanged.connect(this, &LoginPanel::onLoginState);
}

LoginPanel::~LoginPanel()
{
    // The signal outlives the panel and would otherwise call into a destroyed object.
    loginStateChanged.disconnect(this);
}

std::wstring LoginPanel::registrationHost()
{
    // A host and port only: nothing that could change the path or the
    // scheme of the address it goes into.
    return ServiceAddress::host(L"LoginPanel", L"RegistrationHost");
}

std::wstring LoginPanel::forgotPasswordUrl()
{
    const std::wstring host = registrationHost();
    // Without a host the result is empty, not an address made of scheme and path alone.
    return host.empty() ? std::wstring() : L"https://" + host + L"/forgotPassword";
}

std::wstring LoginPanel::signUpUrl()
{
    const std::wstring host = registrationHost();
    return host.empty() ? std::wstring() : L"https://" + host + L"/";
}

void LoginPanel::submit()
{
    const std::wstring email = emailField_.getText();
    const std::wstring password = passwordField_.getText();
    if (email.empty() || password.empty() || !canSubmit_)
        return;
    // Cleared before the call: if the login fails while login() still runs, onLoginState sets the
    // flag again, and clearing it afterwards would lock the panel.
    canSubmit_ = false;
    LoginManager::getInstance()->login(email, password);
}

void LoginPanel::openForgotPassword()
{
    ViewerServices::instance()->openSitePage(forgotPasswordUrl(), RegistrationPanel::kSiteName);
}

void LoginPanel::openSignUp()
{
    ViewerServices::instance()->openSitePage(signUpUrl(), RegistrationPanel::kSiteName);
}

void LoginPanel::onLoginState(const std::wstring& state)
{
    if (state == LoginManager::kLoggedIn) {
        hide();
    } else if (state == LoginManager::kLoginFailed) {
        // Only the password is cleared, so the user need not type the e-mail again.
        passwordField_.setText(std::wstring());
        passwordField_.setFocused(true);
        canSubmit_ = true;
    }
    statusText_.setText(state);
}

void LoginPanel::layout()
{
    PanelLayer::layout();
    emailBox_ = Rect(9.0f, 30.0f, 217.0f, 23.0f);
    // The text lies 4 inside its box on each side: 9 + 4 = 13, 30 + 4 = 34, 217 - 8 = 209 and 23 -
    // 8 = 15.
    emailField_.setFrame(13.0f, 34.0f, 209.0f, 15.0f);
    passwordBox_ = Rect(9.0f, 61.0f, 217.0f, 23.0f);
    passwordField_.setFrame(13.0f, 65.0f, 209.0f, 15.0f);
    forgotLink_.layoutIfNeeded();
    // Right-aligned to the field's end, 13 + 209 = 222, so a link 40 wide starts at 182. Its width
    // is known only after its own layout, hence the call before.
    forgotLink_.setFrame(222.0f - forgotLink_.bounds.width, 65.0f, forgotLink_.bounds.width, 15.0f);
    statusText_.setFrame(13.0f, 108.0f, 209.0f, 15.0f);
    // With the panel 236 wide and the button 67, x is 236 - 67 - 10 = 159.
    loginButton_.setFrame(bounds.width - loginButton_.bounds.width - 10.0f, 105.0f, loginButton_.bounds.width,
                          loginButton_.bounds.height);
    signUpLink_.layoutIfNeeded();
    signUpLink_.setFrame(13.0f, 105.0f, signUpLink_.bounds.width, signUpLink_.bounds.height);
    // Moves only the drawn backgrounds, to 32 and 63; the text frames set above stay at 34 and 65.
    emailBox_.y += 2.0f;
    passwordBox_.y += 2.0f;
}

void LoginPanel::draw(Window* window_)
{
    PanelLayer::draw(window_);
    window_->drawSliceAt(10.0f, 7.0f, logo_);
    for (const Rect* box : {&emailBox_, &passwordBox_})
        window_->drawSlice3(box->x, box->y, box->width, box->height, fieldBackground_);
    // Uses the same origin as the field's frame, so typed text appears where the placeholder
    // stood. The password label below follows the same rule.
    if (emailLabel_ && emailField_.getText().empty())
        window_->drawBitmapAt(13.0f, 34.0f, emailLabel_);
    if (passwordLabel_ && passwordField_.getText().empty())
        window_->drawBitmapAt(13.0f, 65.0f, passwordLabel_);
}

bool LoginPanel::keyDown(LayerEvent& event)
{
    // The base panel gets the key first, and what it handles never reaches the fields' Enter
    // logic.
    if (PanelLayer::keyDown(event))
        return true;
    if (event.keyCode != keyEnter)
        return false;
    Layer* focus = window ? window->focusLayer() : nullptr;
    // Enter counts only while one of the two fields has the focus; elsewhere the key is left to
    // others.
    if (focus != &emailField_ && focus != &passwordField_)
        return false;
    const bool email = !emailField_.getText().empty();
    const bool password = !passwordField_.getText().empty();
    // With both fields filled Enter clicks the button and so reaches submit; with one filled it
    // moves to the empty one. With both empty nothing moves, yet the key is still consumed.
    if (email && password)
        loginButton_.performClick(true);
    else if (email)
        passwordField_.setFocused(true);
    else if (password)
        emailField_.setFocused(true);
    return true;
}

void LoginPanel::willShow()
{
    emailField_.setFocused(true);
}

void LoginPanel::didHide()
{
    emailField_.setText(std::wstring());
    passwordField_.setText(std::wstring());
    emailField_.setFocused(false);
    passwordField_.setFocused(false);
    // A panel closed during an attempt would otherwise refuse to submit when opened again.
    canSubmit_ = true;
}

} // namespace tesvara
