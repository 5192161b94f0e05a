#pragma once

// Event subscription: an object that raises events (a browser, a document,
// a window) offers one connection point per event interface; a sink advised
// on a point receives the events until it is unadvised by its cookie.

#include "platform/shim/com/Unknown.h"

namespace tesvara::shim {

// {B196B286-BAB4-101A-B69C-00AA00341D07}
constexpr IID IID_IConnectionPoint = {0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
// {B196B284-BAB4-101A-B69C-00AA00341D07}
constexpr IID IID_IConnectionPointContainer = {0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

class IConnectionPoint : public IUnknown {
public:
    // Subscribes sink; a cookie other than 0 names the subscription.
    // CONNECT_E_CANNOTCONNECT when the sink lacks the event interface.
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    // Ends a subscription; CONNECT_E_NOCONNECTION for an unknown cookie.
    virtual HRESULT Unadvise(DWORD cookie) = 0;

protected:
    ~IConnectionPoint() = default;
};

class IConnectionPointContainer : public IUnknown {
public:
    // The point of event interface iid, with an added reference;
    // CONNECT_E_NOCONNECTION (and null) when the object raises no such
    // events.
    virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

} // namespace tesvara::shim
