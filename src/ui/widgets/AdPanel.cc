/*
 * Shows a panel over the window whose three buttons all end in openPage(), which counts the click,
 * closes the panel and hands a page address to ViewerServices. setVisible() is the one place that
 * changes the open state, and it pairs saving the keyboard focus with giving it back. Presses and
 * keys are taken by the panel itself; the release of the mouse or of Escape closes it.
 */
#include "ui/widgets/AdPanel.h"

#include "core/utils/ServiceAddress.h"
#include "render/Bitmap.h"
#include "render/LayerEvent.h"
#include "render/Window.h"
#include "ui/widgets/ViewerServices.h"

#include <boost/bind/bind.hpp>

namespace tesvara {

namespace {

const float kRowWidth = 450.0f;
const float kButtonHeight = 66.0f;
const float kPictureWidth = 315.0f;
const float kPictureHeight = 308.0f;
// The advertisement panel's links leave the viewer by this method.
const int kExitMethod = 5;

// A picture that is missing or has no width gives an empty slice; layout() then sets no frame for
// it.
BitmapSlice bundledPicture()
{
    const BitmapRef bitmap = Bitmap::loadBundled(L"ab.halvoran.png");
    return bitmap && bitmap->width() > 0 ? BitmapSlice(bitmap) : BitmapSlice();
}

// Whether the layer is in the tree under root. Compares addresses only: a
// layer destroyed since is never read.
bool inTree(Layer* root, const Layer* layer)
{
    if (!root)
        return false;
    if (root == layer)
        return true;
    for (Layer* child : root->children) {
        if (inTree(child, layer))
            return true;
    }
    return false;
}

} // namespace

AdPanel::AdPanel() : picture_(bundledPicture()), exitHint_(getUiPart("ab.clicktoexit"))
{
    feedback_.setImages(getUiPart("ab.feedback"), getUiPart("ab.feedback.dn"));
    feedback_.setClickCallback(boost::bind(&AdPanel::openFeedback, this));
    share_.setImages(getUiPart("ab.share"), getUiPart("ab.share.dn"));
    share_.setClickCallback(boost::bind(&AdPanel::openShare, this));
    enable_.setImages(getUiPart("ab.enable"), getUiPart("ab.enable.dn"));
    enable_.setClickCallback(boost::bind(&AdPanel::openEnable, this));
    addChild(&picture_);
    addChild(&exitHint_);
    addChild(&feedback_);
    addChild(&share_);
    addChild(&enable_);
    setMovable(false);
}

AdPanel::~AdPanel() {}

std::wstring AdPanel::clientSite()
{
    return ServiceAddress::webUrl(L"AdPanel", L"ClientSite");
}

void AdPanel::setVisible(bool visible)
{
    // Opening twice must stop here: the second pass would save the panel itself as the layer to
    // return the focus to.
    if (visible == visible_)
        return;
    visible_ = visible;
    if (visible) {
        // Read before setFocused(), which replaces the window's focus layer.
        savedFocus_ = window ? window->focusLayer() : nullptr;
        setFocused(true);
        bringToFront();
        show();
    } else {
        // A layer that left the window while the panel was open (destroyed,
        // perhaps) is forgotten; the focus then goes to no layer.
        if (window)
            window->setFocusLayer(inTree(window->root(), savedFocus_) ? savedFocus_ : nullptr);
        // The pointer is not kept past closing, as nothing here would notice the layer being
        // destroyed.
        savedFocus_ = nullptr;
        hide();
    }
    requestRedraw();
}

void AdPanel::openPage(int click, const wchar_t* path)
{
    ViewerServices* services = ViewerServices::instance();
    // The address is read once, so the counting and the opening below agree on whether there is a
    // site.
    const std::wstring site = clientSite();
    // Without a site the viewer stays: no exit, and the notice in view.
    if (!site.empty()) {
        services->countAdClick(static_cast<ViewerServices::AdClick>(click));
        services->recordExit(kExitMethod);
    }
    if (visible_)
        setVisible(false);
    // The site may be written with or without its closing slash.
    const size_t end = site.find_last_not_of(L'/');
    // Trailing slashes are cut because each path brings its own: a site ending in "/" and the path
    // "/share/" meet with a single slash. An empty site is passed on without the path, so that it
    // still reads as empty.
    services->openSitePage(site.empty() ? site : site.substr(0, end + 1) + path, L"client site");
}

void AdPanel::openFeedback()
{
    openPage(ViewerServices::ShareFeedbackClick, L"/feedback/");
}

void AdPanel::openShare()
{
    openPage(ViewerServices::ShareTesvaraClick, L"/share/");
}

void AdPanel::openEnable()
{
    openPage(ViewerServices::EnableClick, L"/enable");
}

bool AdPanel::acceptsFocus()
{
    return true;
}

void AdPanel::layout()
{
    const Rect& b = bounds;
    // The row is centred as a whole, with fixed steps inside it: a panel 1050 wide at x 0 puts the
    // buttons at 300, 451 and 611.
    const float x0 = b.x + (b.width - kRowWidth) / 2;
    // The row sits below the middle and the picture above it. In a panel 800 high at y 0 the
    // picture covers 146 to 454 and the buttons start at 547.
    const float y0 = b.y + (b.height - kButtonHeight) / 2 + 180.0f;
    feedback_.setFrame(x0, y0, feedback_.bounds.width, feedback_.bounds.height);
    enable_.setFrame(x0 + 151.0f, y0, enable_.bounds.width, enable_.bounds.height);
    share_.setFrame(x0 + 311.0f, y0, share_.bounds.width, share_.bounds.height);
    if (picture_.image().bitmap)
        picture_.setFrame(b.x + (b.width - kPictureWidth) / 2, b.y + (b.height - kPictureHeight) / 2 - 100.0f,
                          kPictureWidth, kPictureHeight);
    exitHint_.setFrame(b.width - 170.0f, 20.0f, 148.0f, 14.0f);
}

void AdPanel::draw(Window* window_)
{
    window_->setColor(0.05f, 0.05f, 0.05f, 1.0f);
    window_->drawQuad(Quad::fromRect(bounds, 0.0f));
}

bool AdPanel::mouseDown(LayerEvent&)
{
    // Only takes the press; closing waits for mouseUp().
    return true;
}

void AdPanel::mouseUp(LayerEvent&)
{
    if (visible_)
        setVisible(false);
}

bool AdPanel::keyDown(LayerEvent&)
{
    // Reports every key as handled, whatever it is; Escape acts on its release, in keyUp().
    return true;
}

bool AdPanel::keyUp(LayerEvent& event)
{
    if (event.keyCode == keyEscape && visible_)
        setVisible(false);
    return true;
}

} // namespace tesvara
