/*
 * Builds the metadata line of one item: the constructor turns title and description into coloured
 * text runs and wires three buttons, and the first layout() with a width renders the runs into the
 * bitmap that draw() shows. The fit button keeps no state of its own: its icon follows the
 * controller's signal and its alpha the lower bar. Sharing goes through openSendPanel(), either at
 * once or, after a click while logged out, from the login signal.
 */
#include "ui/viewer/DefaultMetadataCell.h"

#include "core/msg/login/LoginManager.h"
#include "core/utils/HtmlText.h"
#include "feeds/ContentItem.h"
#include "render/Window.h"
#include "ui/viewer/HudLayer.h"
#include "ui/viewer/PanelContainer.h"
#include "ui/viewer/UIController.h"
#include "ui/widgets/NumericUtils.h"

#include <algorithm>

namespace tesvara {

namespace {

const float kTitleColour[4] = {0.95f, 0.95f, 0.95f, 1.0f};
const float kSeparatorColour[4] = {0.84f, 0.84f, 0.84f, 1.0f};
const float kDescriptionColour[4] = {0.84f, 0.84f, 0.84f, 0.84f};
const int kBold = 2;

const LowerNavLayer& lowerBar()
{
    return UIController::instance()->hudLayer()->lowerBar;
}

// Buttons sit 10 pixels from the top of a line taller than them, else
// centred.
float buttonTop(const Button& button, float height)
{
    // A 24 pixel button in a 34 pixel line gets 5; in an 80 pixel line the centre would be 28, so
    // the limit of 10 holds and the button stays beside the first lines of text.
    return std::min(roundToInt((height - button.bounds.height) * 0.5f), 10.0f);
}

} // namespace

DefaultMetadataCell::DefaultMetadataCell(const boost::shared_ptr<ContentItem>& shownItem)
    : MetadataCell(shownItem), font_(FtFont::get(0, 14, 0, FT_ENCODING_UNICODE))
{
    // Without an item, or with both texts empty, no run is added, so layout() renders no bitmap
    // and draw() has nothing to show.
    if (shownItem) {
        const std::wstring title = lineBreaksToSpaces(shownItem->getString(L"title"));
        const std::wstring description = lineBreaksToSpaces(htmlToText(shownItem->getString(L"description")));
        if (!title.empty()) {
            text_.addRun(title, kTitleColour, kBold);
            if (!description.empty()) {
                // The separator is added only between two texts, so a title or a description alone
                // carries no stray colon.
                text_.addRun(L": ", kSeparatorColour, 0);
                text_.addRun(description, kDescriptionColour, 0);
            }
        } else if (!description.empty()) {
            text_.addRun(description, kDescriptionColour, 0);
        }
    }

    newMessageButton_.setImages(getUiPart("md.newmessage"), getUiPart("md.newmessage.dn"));
    newMessageButton_.setClickCallback([this] { onNewMessageClicked(); });
    addChild(&newMessageButton_);

    goToButton_.setImages(getUiPart("md.icon.goto"), getUiPart("md.icon.goto.dn"));
    goToButton_.setClickCallback([this] { onGoToClicked(); });
    goToButton_.setEnabled(static_cast<bool>(shownItem));
    addChild(&goToButton_);

    UIController* controller = UIController::instance();
    updateFitIcon(controller);
    // Invisible on the wall, shown in the detail view.
    fitButton_.alpha = lowerBar().modeValue();
    fitButton_.setClickCallback([this] { onFitClicked(); });
    fitButton_.setEnabled(static_cast<bool>(shownItem));
    addChild(&fitButton_);

    // A click only changes the controller's setting; the icon is switched by this signal, so it
    // also follows changes made elsewhere.
    controller->fitToScreenChanged.connect(this, &DefaultMetadataCell::updateFitIcon);
    LoginManager::getInstance();
    loginStateChanged.connect(this, &DefaultMetadataCell::onLoginStateChanged);
}

DefaultMetadataCell::~DefaultMetadataCell() {}

float DefaultMetadataCell::preferredHeight()
{
    // Until the first layout() has rendered the text its height is unknown, and one line of the
    // font stands in for it.
    if (textBitmap_)
        return textBitmap_->height() + 20.0f;
    return font_->lineHeight() + 20.0f;
}

void DefaultMetadataCell::update(Window*)
{
    // The fit button fades with the lower bar between the wall and the
    // detail view; following any difference also catches the fade's last
    // step whichever of the two updates first.
    const LowerNavLayer& bar = lowerBar();
    if (bar.isModeFading() || fitButton_.alpha != bar.modeValue()) {
        fitButton_.alpha = bar.modeValue();
        requestRedraw();
    }
}

void DefaultMetadataCell::layout()
{
    // Placed from right to left, each button from the one before. With a width of 600 and buttons
    // 20 wide they stand at 570, 545 and 520; the text then gets 505 pixels from x = 10 and ends 5
    // pixels short of the fit button.
    const float w = bounds.width;
    const float h = bounds.height;
    newMessageButton_.position =
        Vec3(w - newMessageButton_.bounds.width - 10.0f, buttonTop(newMessageButton_, h), 0.0f);
    goToButton_.position = Vec3(newMessageButton_.position.x - goToButton_.bounds.width - 5.0f,
                                buttonTop(goToButton_, h), 0.0f);
    fitButton_.position =
        Vec3(goToButton_.position.x - fitButton_.bounds.width - 5.0f, buttonTop(fitButton_, h), 0.0f);
    const float textWidth = fitButton_.position.x - 15.0f;
    // The text never changes after the first layout: the panel gives a new
    // line its width before that.
    if (!textBitmap_ && !text_.runs().empty()) {
        textBitmap_ = font_->renderTextList(text_, Rect(0.0f, 0.0f, textWidth, 4.0f * font_->lineHeight()),
                                            FtFont::Wrap | FtFont::Ellipsis);
        if (textBitmap_)
            textRect_ = Rect(10.0f, 9.0f, textBitmap_->width(), textBitmap_->height());
    }
    requestRedraw();
}

void DefaultMetadataCell::draw(Window* window_)
{
    if (textBitmap_)
        window_->drawBitmap(Quad::fromRect(textRect_, 0.0f), textBitmap_);
}

void DefaultMetadataCell::updateFitIcon(UIController* controller)
{
    // The icon shows what a click would do, not the present state.
    if (controller->detailFitToScreen())
        fitButton_.setImages(getUiPart("md.icon.nofit"), getUiPart("md.icon.nofit.dn"));
    else
        fitButton_.setImages(getUiPart("md.icon.fit"), getUiPart("md.icon.fit.dn"));
}

void DefaultMetadataCell::onFitClicked()
{
    UIController* controller = UIController::instance();
    controller->setDetailFitToScreen(!controller->detailFitToScreen());
}

void DefaultMetadataCell::onGoToClicked()
{
    if (!item())
        return;
    const std::wstring& link = item()->getString(L"weblink");
    // An item without a page does nothing, and no exit is recorded for it.
    if (link.empty())
        return;
    UIController* controller = UIController::instance();
    controller->recordExit(3);
    // The controller opens only web links (and local files of local items).
    controller->openInBrowser(link, true, true);
}

void DefaultMetadataCell::onNewMessageClicked()
{
    if (LoginManager::getInstance()->isLoggedOut()) {
        PanelContainer* panels = UIController::instance()->panelContainer();
        panels->showRegistrationPanel(panelPosition(panels->registrationPanel.size()));
        // Remembered until the login signal arrives. Further clicks set the same flag again, so
        // one login opens one send panel.
        sendPending_ = true;
        return;
    }
    openSendPanel();
}

void DefaultMetadataCell::openSendPanel()
{
    if (!item())
        return;
    // The container answers none when it keeps the most panels it may;
    // sharing then does nothing.
    SendPanel* panel = UIController::instance()->panelContainer()->openSendPanel(panelPosition(Vec2()));
    if (!panel)
        return;
    panel->composeField().addContent(item());
    panel->composeField().textField().setFocused(true);
}

Vec2 DefaultMetadataCell::panelPosition(const Vec2& size)
{
    // The position is worked out from the parent, so a cell that is not inside a 2D layer answers
    // the origin.
    Layer2D* panel = dynamic_cast<Layer2D*>(parent);
    if (!panel)
        return Vec2();
    // With the panel at (100, 700), 600 by 60, a pop-up of 200 by 300 gets x = 100 + 600 - 100 =
    // 600 and y = 700 - 60 - 300 - 20 = 320.
    return Vec2(panel->position.x + panel->bounds.width - roundToInt(size.x * 0.5f),
                panel->position.y - panel->bounds.height - size.y - 20.0f);
}

void DefaultMetadataCell::onLoginStateChanged(const std::wstring& state)
{
    // Other states leave the request pending, and a login that no click was waiting for opens
    // nothing.
    if (!sendPending_ || state != LoginManager::kLoggedIn)
        return;
    // Cleared before the panel opens, so a later login does not open another one.
    sendPending_ = false;
    openSendPanel();
}

} // namespace tesvara
