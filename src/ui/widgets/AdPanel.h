#pragma once

#include "core/utils/sigslot.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/ImageLayer.h"
#include "ui/widgets/PanelLayer.h"

#include <string>

namespace tesvara {

// The full-window dark panel that advertises the service: its picture and
// three large buttons (feedback, share, enable), each counting its click,
// leaving the viewer and opening a page of the service's client web site.
// A click elsewhere or Escape closes it. While open it holds the keyboard
// focus and gives it back on closing to the layer that had it, when that
// layer is still in the window. Program's thread only.
class AdPanel : public PanelLayer, public sigslot::has_slots<> {
public:
    AdPanel();
    ~AdPanel() override;

    // The client web site: the setting "ClientSite" of the domain "AdPanel",
    // an http or https address with no built-in value; the pages lie under
    // it. Empty when it is not set: the buttons then say so.
    static std::wstring clientSite();

    // Opens (taking the focus and coming to the front) or closes the panel;
    // the current state again does nothing.
    void setVisible(bool visible);
    bool isVisible() const { return visible_; }

    void openFeedback();
    void openShare();
    void openEnable();

    ImageLayer& picture() { return picture_; }
    ImageLayer& exitHint() { return exitHint_; }
    Button& feedbackButton() { return feedback_; }
    Button& shareButton() { return share_; }
    Button& enableButton() { return enable_; }
    // The layer that had the focus before the panel opened; null when none.
    Layer* savedFocus() const { return savedFocus_; }

    bool acceptsFocus() override;
    void layout() override;
    void draw(Window* window) override;
    bool mouseDown(LayerEvent& event) override;
    void mouseUp(LayerEvent& event) override;
    bool keyDown(LayerEvent& event) override;
    bool keyUp(LayerEvent& event) override;

private:
    // Counts, leaves, closes and opens the page under the client site.
    void openPage(int click, const wchar_t* path);

    ImageLayer picture_;
    ImageLayer exitHint_;
    Button feedback_;
    Button share_;
    Button enable_;
    bool visible_ = false;
    Layer* savedFocus_ = nullptr;
};

} // namespace tesvara
