#pragma once

namespace tesvara {

class WebPage;

// What a page model tells the plug-in. The viewer's plug-in object implements
// it; instance() is that object, null while there is none. Program's thread
// only.
class WebPagePlugin {
public:
    static WebPagePlugin* instance();

    // The pointer left an element of the page.
    virtual void elementLeft(WebPage* page) = 0;

protected:
    virtual ~WebPagePlugin() {}
};

} // namespace tesvara
