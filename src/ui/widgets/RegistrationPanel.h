#pragma once

#include "core/utils/sigslot.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/ImageLayer.h"
#include "ui/widgets/PanelLayer.h"
#include "ui/widgets/TextLinkButton.h"

#include <string>

namespace tesvara {

// The popup that invites a user without an account to sign up: three lines
// of text, a sign-up button that opens the service's sign-up page, and a
// "Click Here" link for users with an account, which switches to the login
// panel at the same place once this panel has faded out. Its parent is the
// login panels' container (LoginPanelHost). Program's thread only.
class RegistrationPanel : public PanelLayer, public sigslot::has_slots<> {
public:
    RegistrationPanel();
    ~RegistrationPanel() override;

    // The sign-up page: the setting "SignUpUrl" of the domain
    // "RegistrationPanel", an http or https address with no built-in value;
    // empty when it is not set.
    static std::wstring signUpUrl();
    // How notices name the registration site when it is not configured.
    static const wchar_t* const kSiteName;

    void signUpClicked();
    void loginClicked();

    Button& signUpButton() { return signUp_; }
    TextLinkButton& loginLink() { return login_; }
    ImageLayer& textLayer(int index) { return texts_[index]; }

    void layout() override;
    void didHide() override;

private:
    Button signUp_;
    TextLinkButton login_;
    ImageLayer texts_[3];
    bool showLogin_ = false;
};

} // namespace tesvara
