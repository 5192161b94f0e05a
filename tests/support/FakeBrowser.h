#pragma once

// A browser tab's objects as a helper object sees them, all on the test's
// thread: browser objects (the tab's top one and its frames) with their
// properties, documents and events, pages with their windows and events,
// elements with a tag, and the event object of a page event.
//
//   auto top = test::FakeBrowser::createTop(browserWindow);
//   auto frame = test::FakeBrowser::createFrame(top.get());
//   top->show(L"http://example.com/");          // a new document
//   top->fireDocumentComplete(frame.get());      // raised by the top browser
//
// A document reaches its browser object through its service provider while
// that browser lives; afterwards the query fails with E_NOINTERFACE.

#include "platform/shim/com/DispatchConnectionPoint.h"
#include "platform/shim/com/RefCount.h"
#include "platform/shim/html/LiveDocument.h"
#include "platform/shim/ieframe/WebBrowser.h"

#include <boost/intrusive_ptr.hpp>

#include <map>
#include <string>
#include <vector>

namespace tesvara::test {

class FakePageWindow;
class FakeDocument;
class FakeElement;
class FakeEventObject;
class FakeBrowser;

// boost::intrusive_ptr of each fake (their interfaces have IUnknown more
// than once, so the hooks of IUnknown do not apply).
void intrusive_ptr_add_ref(FakePageWindow* object);
void intrusive_ptr_release(FakePageWindow* object);
void intrusive_ptr_add_ref(FakeDocument* object);
void intrusive_ptr_release(FakeDocument* object);
void intrusive_ptr_add_ref(FakeElement* object);
void intrusive_ptr_release(FakeElement* object);
void intrusive_ptr_add_ref(FakeEventObject* object);
void intrusive_ptr_release(FakeEventObject* object);
void intrusive_ptr_add_ref(FakeBrowser* object);
void intrusive_ptr_release(FakeBrowser* object);

// Reference counting and the interfaces a fake answers.
class FakeObject {
public:
    shim::ULONG addRef() { return refs_.addRef(); }
    shim::ULONG release()
    {
        const shim::ULONG count = refs_.release();
        if (count == 0)
            delete this;
        return count;
    }

protected:
    virtual ~FakeObject() = default;

private:
    shim::RefCount refs_;
};

#define TESVARA_FAKE_UNKNOWN                                    \
    shim::ULONG AddRef() override { return addRef(); }          \
    shim::ULONG Release() override { return release(); }

// The window of a page: its focus event point.
class FakePageWindow final : public FakeObject,
                             public shim::WithoutLateBinding<shim::IHTMLWindow2>,
                             public shim::IConnectionPointContainer {
public:
    FakePageWindow();
    shim::HRESULT QueryInterface(shim::REFIID iid, void** object) override;
    TESVARA_FAKE_UNKNOWN
    shim::HRESULT get_document(shim::IHTMLDocument2** document) override;
    shim::HRESULT FindConnectionPoint(shim::REFIID iid, shim::IConnectionPoint** point) override;

    const boost::intrusive_ptr<shim::DispatchConnectionPoint> events;
};

class FakeDocument final : public FakeObject,
                           public shim::WithoutLateBinding<shim::IHTMLDocument2>,
                           public shim::IServiceProvider,
                           public shim::IConnectionPointContainer {
public:
    FakeDocument(FakeBrowser* browser, const std::wstring& url);
    shim::HRESULT QueryInterface(shim::REFIID iid, void** object) override;
    TESVARA_FAKE_UNKNOWN
    shim::HRESULT get_parentWindow(shim::IHTMLWindow2** window) override;
    shim::HRESULT get_URL(shim::BSTR* url) override;
    // SID_SWebBrowserApp: the browser object, while it lives.
    shim::HRESULT QueryService(shim::REFGUID service, shim::REFIID iid, void** object) override;
    shim::HRESULT FindConnectionPoint(shim::REFIID iid, shim::IConnectionPoint** point) override;

    // The mouse events of the page, with an event object for the element.
    void fireMouseOver(shim::IHTMLElement* element);
    void fireMouseOut(shim::IHTMLElement* element);
    void fireFocus();

    const boost::intrusive_ptr<shim::DispatchConnectionPoint> events;
    const boost::intrusive_ptr<FakePageWindow> window;
    FakeBrowser* browser;
    const std::wstring url;
};

class FakeElement final : public FakeObject, public shim::WithoutLateBinding<shim::IHTMLElement> {
public:
    FakeElement(FakeDocument* document, const std::wstring& tag);
    shim::HRESULT QueryInterface(shim::REFIID iid, void** object) override;
    TESVARA_FAKE_UNKNOWN
    shim::HRESULT setAttribute(shim::BSTR, shim::VARIANT, shim::LONG) override { return shim::E_NOTIMPL; }
    shim::HRESULT getAttribute(shim::BSTR, shim::LONG, shim::VARIANT*) override { return shim::E_NOTIMPL; }
    shim::HRESULT get_tagName(shim::BSTR* name) override;
    shim::HRESULT get_innerText(shim::BSTR*) override { return shim::E_NOTIMPL; }
    shim::HRESULT get_outerHTML(shim::BSTR*) override { return shim::E_NOTIMPL; }
    shim::HRESULT get_parentElement(shim::IHTMLElement**) override { return shim::E_NOTIMPL; }
    shim::HRESULT get_children(shim::IDispatch**) override { return shim::E_NOTIMPL; }
    shim::HRESULT get_document(shim::IDispatch** document) override;

    const boost::intrusive_ptr<FakeDocument> document;
    const std::wstring tag;
};

// The event object of a page event: its source element, or none.
class FakeEventObject final : public FakeObject, public shim::WithoutLateBinding<shim::IHTMLEventObj> {
public:
    explicit FakeEventObject(shim::IHTMLElement* source_) : source(source_) {}
    shim::HRESULT QueryInterface(shim::REFIID iid, void** object) override;
    TESVARA_FAKE_UNKNOWN
    shim::HRESULT get_srcElement(shim::IHTMLElement** element) override;

    const boost::intrusive_ptr<shim::IHTMLElement> source;
};

// A browser object: the tab's top one (also the helper object's site, and
// the raiser of every browser event of the tab) or a frame's.
class FakeBrowser final : public FakeObject,
                          public shim::WithoutLateBinding<shim::IWebBrowser2>,
                          public shim::IServiceProvider,
                          public shim::IConnectionPointContainer,
                          public shim::IOleWindow {
public:
    // window: the tab's browser window (null: the tab has none).
    static boost::intrusive_ptr<FakeBrowser> createTop(shim::HWND window);
    static boost::intrusive_ptr<FakeBrowser> createFrame(FakeBrowser* top);

    shim::HRESULT QueryInterface(shim::REFIID iid, void** object) override;
    TESVARA_FAKE_UNKNOWN

    shim::HRESULT get_Document(shim::IDispatch** document) override;
    shim::HRESULT get_LocationURL(shim::BSTR* url) override;
    shim::HRESULT GetProperty(shim::BSTR name, shim::VARIANT* value) override;
    shim::HRESULT PutProperty(shim::BSTR name, shim::VARIANT value) override;
    shim::HRESULT Navigate2(shim::VARIANT* url, shim::VARIANT* flags, shim::VARIANT* target,
                            shim::VARIANT* postData, shim::VARIANT* headers) override;
    // DIID_DWebBrowserEvents2, on the top browser only.
    shim::HRESULT FindConnectionPoint(shim::REFIID iid, shim::IConnectionPoint** point) override;
    // SID_STopLevelBrowser: the top browser; SID_SWebBrowserApp: this one;
    // SID_SShellBrowser: the tab's window, when it has one.
    shim::HRESULT QueryService(shim::REFGUID service, shim::REFIID iid, void** object) override;
    shim::HRESULT GetWindow(shim::HWND* window) override;

    // A new document at url becomes the shown one.
    FakeDocument* show(const std::wstring& url);

    // Browser events, raised by the top browser for itself and its frames.
    void fireDocumentComplete(FakeBrowser* browser);
    // The answer written into Cancel.
    bool fireBeforeNavigate(FakeBrowser* browser, const std::wstring& url);
    void fireWindowStateChanged(shim::LONG flags, shim::LONG validMask);
    void fireQuit();

    FakeBrowser* const top;
    const shim::HWND window;
    const boost::intrusive_ptr<shim::DispatchConnectionPoint> events;
    boost::intrusive_ptr<FakeDocument> document;
    std::map<std::wstring, shim::VARIANT> properties;
    int propertyWrites = 0;
    // What Navigate2 was asked: the URL and the flags value.
    std::vector<std::pair<std::wstring, shim::LONG>> navigations;

private:
    FakeBrowser(FakeBrowser* top, shim::HWND window);
    ~FakeBrowser() override;

    boost::intrusive_ptr<FakeBrowser> topHeld_;
    std::vector<boost::intrusive_ptr<FakeDocument>> shown_;
};

// A live page shown in a frame 100 right and 40 down in its top page, with
// a picture at (5, 6), 20 wide and 10 high, in the frame's coordinates.
struct FramedPicture {
    FramedPicture();

    boost::intrusive_ptr<shim::LiveDocument> outer;
    boost::intrusive_ptr<shim::LiveDocument> inner;
    boost::intrusive_ptr<shim::IHTMLElement> frame;
    boost::intrusive_ptr<shim::IHTMLElement> picture;
};

#define TESVARA_FAKE_POINTER(Class)                                          \
    inline void intrusive_ptr_add_ref(Class* object) { object->AddRef(); }   \
    inline void intrusive_ptr_release(Class* object) { object->Release(); }

TESVARA_FAKE_POINTER(FakePageWindow)
TESVARA_FAKE_POINTER(FakeDocument)
TESVARA_FAKE_POINTER(FakeElement)
TESVARA_FAKE_POINTER(FakeEventObject)
TESVARA_FAKE_POINTER(FakeBrowser)

#undef TESVARA_FAKE_POINTER

} // namespace tesvara::test
