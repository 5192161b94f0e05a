#pragma once

// A browser object and a document it shows, for tests of code that keeps
// pages by their browser objects:
//
//   auto tab = FakeWebBrowser::make();
//   tab->tag(1);
//   auto page = FakeBrowserDocument::make(tab, L"http://pages.test/a");
//   page->closeTab();   // the browser object is out of reach from now on

#include "platform/ie/PluginIE.h"
#include "platform/shim/html/LiveDocument.h"
#include "platform/shim/ieframe/WebBrowser.h"

#include <boost/intrusive_ptr.hpp>

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace tesvara::test {

// The browser object of a tab or a frame: its properties, and the navigations
// asked of it, answered from a list (S_OK once the list is used up).
class FakeWebBrowser final : public shim::WithoutLateBinding<shim::IWebBrowser2> {
public:
    struct Navigation {
        std::wstring url;
        shim::VARTYPE flagsType;
        shim::LONG flags;
        bool restEmpty;
    };

    static boost::intrusive_ptr<FakeWebBrowser> make() { return new FakeWebBrowser; }

    // Tags the browser as a tab's helper object does.
    void tag(uint32_t number)
    {
        shim::VARIANT value;
        shim::VariantInit(&value);
        value.vt = shim::VT_UI4;
        value.ulVal = number;
        setProperty(value);
    }
    void setProperty(const shim::VARIANT& value) { shim::VariantCopy(&properties_[PluginIE::kTabNumberProperty], &value); }

    shim::HRESULT QueryInterface(shim::REFIID iid, void** object) override
    {
        if (!object)
            return shim::E_POINTER;
        if (iid == shim::IID_IUnknown || iid == shim::IID_IDispatch || iid == shim::IID_IWebBrowser2) {
            *object = static_cast<shim::IWebBrowser2*>(this);
            AddRef();
            return shim::S_OK;
        }
        *object = nullptr;
        return shim::E_NOINTERFACE;
    }
    shim::ULONG AddRef() override { return refs_.addRef(); }
    shim::ULONG Release() override
    {
        const shim::ULONG count = refs_.release();
        if (count == 0)
            delete this;
        return count;
    }

    shim::HRESULT get_Document(shim::IDispatch**) override { return shim::E_NOTIMPL; }
    shim::HRESULT get_LocationURL(shim::BSTR*) override { return shim::E_NOTIMPL; }
    shim::HRESULT GetProperty(shim::BSTR name, shim::VARIANT* value) override
    {
        shim::VariantInit(value);
        if (shim::FAILED(propertyAnswer))
            return propertyAnswer;
        const auto found = properties_.find(name);
        return found == properties_.end() ? shim::S_OK : shim::VariantCopy(value, &found->second);
    }
    shim::HRESULT PutProperty(shim::BSTR name, shim::VARIANT value) override
    {
        return shim::VariantCopy(&properties_[name], &value);
    }
    shim::HRESULT Navigate2(shim::VARIANT* url, shim::VARIANT* flags, shim::VARIANT* target, shim::VARIANT* postData,
                            shim::VARIANT* headers) override
    {
        const bool restEmpty = target && target->vt == shim::VT_EMPTY && postData && postData->vt == shim::VT_EMPTY &&
                               headers && headers->vt == shim::VT_EMPTY;
        navigations.push_back(Navigation{url && url->vt == shim::VT_BSTR ? url->bstrVal : L"?",
                                         flags ? flags->vt : static_cast<shim::VARTYPE>(shim::VT_NULL), flags ? flags->lVal : -1, restEmpty});
        if (answers.empty())
            return shim::S_OK;
        const shim::HRESULT answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::vector<Navigation> navigations;
    std::deque<shim::HRESULT> answers;
    // A failure here fails every property read.
    shim::HRESULT propertyAnswer = shim::S_OK;

private:
    FakeWebBrowser() = default;
    ~FakeWebBrowser()
    {
        for (auto& property : properties_)
            shim::VariantClear(&property.second);
    }

    shim::RefCount refs_;
    std::map<std::wstring, shim::VARIANT> properties_;
};

// A document shown by a browser object, which its services lead to; once
// its tab has gone the browser object is out of reach.
class FakeBrowserDocument final : public shim::WithoutLateBinding<shim::IHTMLDocument2>, public shim::IServiceProvider {
public:
    static boost::intrusive_ptr<FakeBrowserDocument> make(const boost::intrusive_ptr<FakeWebBrowser>& browser,
                                                       const wchar_t* url, shim::HRESULT urlAnswer = shim::S_OK)
    {
        return new FakeBrowserDocument(browser, url, urlAnswer);
    }

    // The browser object is out of reach: asking for it answers `answer`.
    void closeTab(shim::HRESULT answer = shim::E_NOINTERFACE)
    {
        browser_.reset();
        goneAnswer_ = answer;
    }

    shim::HRESULT QueryInterface(shim::REFIID iid, void** object) override
    {
        if (!object)
            return shim::E_POINTER;
        if (iid == shim::IID_IUnknown || iid == shim::IID_IDispatch || iid == shim::IID_IHTMLDocument2)
            *object = static_cast<shim::IHTMLDocument2*>(this);
        else if (iid == shim::IID_IServiceProvider)
            *object = static_cast<shim::IServiceProvider*>(this);
        else
            *object = nullptr;
        if (!*object)
            return shim::E_NOINTERFACE;
        AddRef();
        return shim::S_OK;
    }
    shim::ULONG AddRef() override { return refs_.addRef(); }
    shim::ULONG Release() override
    {
        const shim::ULONG count = refs_.release();
        if (count == 0)
            delete this;
        return count;
    }

    shim::HRESULT QueryService(shim::REFGUID service, shim::REFIID iid, void** object) override
    {
        ++servicesAsked_;
        *object = nullptr;
        if (service != shim::SID_SWebBrowserApp)
            return shim::E_FAIL;
        if (!browser_)
            return goneAnswer_;
        return browser_->QueryInterface(iid, object);
    }

    // How often its services were asked for (the way to its browser).
    int servicesAsked() const { return servicesAsked_; }

    shim::HRESULT get_parentWindow(shim::IHTMLWindow2**) override { return shim::E_NOTIMPL; }
    shim::HRESULT get_URL(shim::BSTR* url) override
    {
        *url = url_ ? shim::SysAllocString(url_) : nullptr;
        return urlAnswer_;
    }

private:
    FakeBrowserDocument(const boost::intrusive_ptr<FakeWebBrowser>& browser, const wchar_t* url, shim::HRESULT urlAnswer)
        : browser_(browser), url_(url), urlAnswer_(urlAnswer)
    {
    }
    ~FakeBrowserDocument() = default;

    shim::RefCount refs_;
    boost::intrusive_ptr<FakeWebBrowser> browser_;
    const wchar_t* const url_;
    const shim::HRESULT urlAnswer_;
    shim::HRESULT goneAnswer_ = shim::E_NOINTERFACE;
    int servicesAsked_ = 0;
};

// Counted through one place, whichever interface holds it.
inline void intrusive_ptr_add_ref(FakeBrowserDocument* document) { document->AddRef(); }
inline void intrusive_ptr_release(FakeBrowserDocument* document) { document->Release(); }

} // namespace tesvara::test
