#pragma once

namespace tesvara {

class WebPage;

// The browser plug-in object, in the least form the page model needs until
// the viewer's own plug-in object exists: it remembers the page whose element
// the floating launch button is shown over.
class Plugin {
public:
    // The singleton, made on first use and kept until the process ends.
    static Plugin* instance();

    // The launch button is shown over an element of the page.
    void elementHovered(WebPage* page) { hoveredPage_ = page; }
    // The pointer left every element of the page: the button is hidden and
    // the hovered element forgotten; for any other page nothing happens.
    void elementLeft(WebPage* page);

    WebPage* hoveredPage() const { return hoveredPage_; }

private:
    Plugin() {}

    WebPage* hoveredPage_ = nullptr;
};

} // namespace tesvara
