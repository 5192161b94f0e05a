#pragma once

#include "core/utils/sigslot.h"
#include "render/BitmapSlice.h"
#include "render/FtFont.h"
#include "render/Geometry.h"
#include "ui/msg/PasswordTextLayer.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/PanelLayer.h"
#include "ui/widgets/TextLayer.h"
#include "ui/widgets/TextLinkButton.h"

#include <string>

namespace tesvara {

// The sign-in popup of the heads-up display: e-mail and password fields
// with grey placeholders, "Forgot?" and "Sign Up" links to the registration
// site, and a sign-in button. It starts one login per attempt, closes itself
// once logged in, asks for the password again when the login failed, and is
// empty whenever it opens. Program's thread only.
class LoginPanel : public PanelLayer, public sigslot::has_slots<> {
public:
    LoginPanel();
    ~LoginPanel() override;

    // The registration site's host (with an optional port): the setting
    // "RegistrationHost" of the domain "LoginPanel", with no built-in value.
    // Empty when it is not set, and so are the pages on it.
    static std::wstring registrationHost();
    static std::wstring forgotPasswordUrl();
    static std::wstring signUpUrl();

    // Logs in with both fields filled, once until the panel hides or the
    // login fails.
    void submit();
    void openForgotPassword();
    void openSignUp();
    void onLoginState(const std::wstring& state);

    TextLayer& emailField() { return emailField_; }
    PasswordTextLayer& passwordField() { return passwordField_; }
    TextLinkButton& forgotLink() { return forgotLink_; }
    TextLinkButton& signUpLink() { return signUpLink_; }
    Button& loginButton() { return loginButton_; }
    // Kept up to date with the login state; not drawn, since its line would
    // cover the "Sign Up" link.
    TextLayer& statusText() { return statusText_; }
    bool canSubmit() const { return canSubmit_; }
    const Rect& emailBox() const { return emailBox_; }
    const Rect& passwordBox() const { return passwordBox_; }

    void layout() override;
    void draw(Window* window) override;
    bool keyDown(LayerEvent& event) override;
    void willShow() override;
    void didHide() override;

private:
    TextLayer statusText_;
    TextLayer emailField_;
    PasswordTextLayer passwordField_;
    TextLinkButton forgotLink_;
    TextLinkButton signUpLink_;
    Button loginButton_;
    bool canSubmit_ = true;
    Rect emailBox_;
    Rect passwordBox_;
    BitmapSlice logo_;
    BitmapRef emailLabel_;
    BitmapRef passwordLabel_;
    BitmapSlice3 fieldBackground_;
};

} // namespace tesvara
