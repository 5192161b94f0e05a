// test-labels: msg-account-ui threads
// The login panel in a headless window, logging in against the fake
// messaging service on loopback.
#include "ui/msg/LoginPanel.h"

#include "render/LayerEvent.h"
#include "ui/msg/PeopleListView.h"

#include "support/ConfigText.h"
#include "support/MessagingServerTesting.h"
#include "support/WidgetHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tesvara;
using tesvara::test::WidgetHarness;

namespace {

// The harness first: the bed's queue, installed after the harness's, is
// the one the program's posts go to.
struct PanelBed {
    // Leaves the panel fully shown with the focus in the e-mail field: show() starts the fade and
    // fade() runs the frames that finish it.
    PanelBed()
    {
        account = bed.service.addAccount("ann", "pw");
        panel.setFrame(8, 56, panel.bounds.width, panel.bounds.height);
        h.root.addChild(&panel);
        panel.show();
        fade();
    }
    // The panel is declared after the harness and so is destroyed before it; it leaves the root
    // layer first.
    ~PanelBed() { panel.removeFromParent(); }

    // Forty steps of 0.01, enough for the panel to finish fading in or out. The hidden flag is set
    // only by these frames, not at the moment of closing.
    void fade()
    {
        for (int i = 0; i < 40; ++i)
            h.frame(0.01);
    }
    // Types through the focus as a user would, adding to what the fields hold, and ends in the
    // e-mail field, so an Enter that follows is pressed there.
    void fill(const std::wstring& email, const std::wstring& password)
    {
        panel.emailField().setFocused(true);
        h.type(email);
        panel.passwordField().setFocused(true);
        h.type(password);
        panel.emailField().setFocused(true);
    }
    int challenges() const { return bed.sent("Auth/Challenge"); }
    Layer* focus() { return h.window.focusLayer(); }

    WidgetHarness h;
    test::ServerTestBed bed;
    test::LoginStateLog states;
    LoginPanel panel;
    uint64_t account = 0;
};

// Counts the logins begun; 0 means that the panel never started one, whatever the service saw.
int authorizing(const std::vector<std::wstring>& states)
{
    return static_cast<int>(std::count(states.begin(), states.end(), std::wstring(LoginManager::kAuthorizing)));
}

} // namespace

TEST(LoginPanel, EnterTwiceLogsInOnceAndThePanelClosesEmpty)
{
    PanelBed b;
    EXPECT_EQ(b.focus(), &b.panel.emailField()) << "focus in the e-mail field when shown";
    b.fill(L"ann", L"pw");
    EXPECT_EQ(L"pw", b.panel.passwordField().getText());
    b.h.key(keyEnter);
    b.h.key(keyEnter);
    // The second Enter came while the first login was running. Submitting is closed until that
    // login ends, which leaves one authorizing state and one challenge.
    EXPECT_FALSE(b.panel.canSubmit());
    ASSERT_TRUE(b.bed.runUntil([] { return LoginManager::getInstance()->isLoggedIn(); }));
    EXPECT_EQ(1, authorizing(b.states.states()));
    EXPECT_EQ(1, b.challenges());
    EXPECT_EQ(L"Logged In", b.panel.statusText().getText());

    // Success sets the fade's target at once; the panel is hidden, emptied and open for submitting
    // again after the fade.
    EXPECT_EQ(0.0f, b.panel.fadeTarget());
    b.fade();
    EXPECT_TRUE(b.panel.flags & Layer::hidden);
    EXPECT_EQ(L"", b.panel.emailField().getText());
    EXPECT_EQ(L"", b.panel.passwordField().getText());
    EXPECT_TRUE(b.panel.canSubmit());
    EXPECT_EQ(std::vector<std::string>(), b.bed.service.problems());
}

TEST(LoginPanel, EnterWithOneFieldEmptyMovesTheFocus)
{
    PanelBed b;
    b.fill(L"ann", L"");
    b.h.key(keyEnter);
    EXPECT_EQ(b.focus(), &b.panel.passwordField());
    // Emptying the field by setText leaves the focus in the password field, so the characters
    // typed next go there.
    b.panel.emailField().setText(L"");
    b.h.type(L"pw");
    b.h.key(keyEnter);
    EXPECT_EQ(b.focus(), &b.panel.emailField());
    b.panel.passwordField().setText(L"");
    b.h.key(keyEnter);
    EXPECT_EQ(b.focus(), &b.panel.emailField()) << "neither: nothing";
    EXPECT_EQ(0, authorizing(b.states.states()));
    EXPECT_TRUE(b.panel.canSubmit());
}

TEST(LoginPanel, AFailedLoginAsksForThePasswordAgain)
{
    PanelBed b;
    b.fill(L"ann", L"wrong");
    b.panel.loginButton().performClick(true);
    ASSERT_TRUE(b.bed.runUntil([] { return LoginManager::getInstance()->isLoggedOut(); }));
    // The log is searched because the failure is a state passed through on the way to being logged
    // out, not the one that lasts.
    ASSERT_NE(b.states.states().end(),
              std::find(b.states.states().begin(), b.states.states().end(), std::wstring(L"Login Failed")));
    EXPECT_EQ(L"ann", b.panel.emailField().getText());
    EXPECT_EQ(L"", b.panel.passwordField().getText());
    // The text the field shows is checked apart from the password it holds, since both have to be
    // cleared.
    EXPECT_EQ(L"", b.panel.passwordField().shownTextForTesting());
    EXPECT_EQ(b.focus(), &b.panel.passwordField());
    EXPECT_TRUE(b.panel.canSubmit());
    EXPECT_EQ(1.0f, b.panel.fadeTarget()) << "the panel stays";

    // No focus is set here: the failure left it in the password field and kept the address, so
    // typing the password and Enter are enough.
    b.h.type(L"pw");
    b.h.key(keyEnter);
    ASSERT_TRUE(b.bed.runUntil([] { return LoginManager::getInstance()->isLoggedIn(); }));
    EXPECT_EQ(2, b.challenges());
}

TEST(LoginPanel, HiddenAndShownAgainItIsEmpty)
{
    PanelBed b;
    b.fill(L"ann", L"pw");
    b.h.key(keyEscape);
    b.fade();
    EXPECT_TRUE(b.panel.flags & Layer::hidden);
    // A hidden panel gives up the focus, so later keys do not land in fields nobody sees.
    EXPECT_EQ(nullptr, b.focus());
    b.panel.show();
    b.fade();
    EXPECT_EQ(L"", b.panel.emailField().getText());
    EXPECT_EQ(L"", b.panel.passwordField().getText());
    EXPECT_EQ(b.focus(), &b.panel.emailField());
    EXPECT_EQ(0, authorizing(b.states.states()));
}

TEST(LoginPanel, LinksGoToTheConfiguredRegistrationHostOverHttpsAndNowhereWithoutIt)
{
    const struct {
        const char* setting; // null: not set
        const wchar_t* site; // the links' scheme and host; empty: none
    } cases[] = {
        {"register.example.com", L"https://register.example.com"},
        {"register.example.com:8443", L"https://register.example.com:8443"},
        {nullptr, L""},
        {"", L""},
        // A host only: nothing that changes the scheme, the path or the host.
        {"https://register.example.com", L""},
        {"register.example.com/x?y=", L""},
        {"user@register.example.com", L""},
        {"register.example.com\\evil.example", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(not set)");
        // The addresses are asked for anew in each case through static functions, so no panel is
        // needed and a changed setting takes effect at once.
        test::applySetting("LoginPanel", "RegistrationHost", c.setting);
        const std::wstring site = c.site;
        EXPECT_EQ(LoginPanel::forgotPasswordUrl(), site.empty() ? site : site + L"/forgotPassword");
        EXPECT_EQ(LoginPanel::signUpUrl(), site.empty() ? site : site + L"/");
        EXPECT_EQ(PeopleListView::accountPageUrl(), site.empty() ? site : site + L"/account");
    }
    // Replaces the last case's setting with an empty configuration, so tests that run later do not
    // inherit it.
    test::applyConfigText("<Tesvara/>");
}
