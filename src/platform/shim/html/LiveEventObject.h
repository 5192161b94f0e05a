#pragma once

// The event object a page event passes to its handlers.

#include "platform/shim/html/LiveDocument.h"

namespace tesvara::shim {

class LiveEventObject final : public WithoutLateBinding<IHTMLEventObj> {
public:
    // element may be null (an event of no element).
    static boost::intrusive_ptr<LiveEventObject> create(IHTMLElement* element);

    // IUnknown: IDispatch, IHTMLEventObj.
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT get_srcElement(IHTMLElement** element) override;

private:
    explicit LiveEventObject(IHTMLElement* element) : element_(element) {}
    ~LiveEventObject() = default;

    RefCount refs_;
    const boost::intrusive_ptr<IHTMLElement> element_;
};

} // namespace tesvara::shim
