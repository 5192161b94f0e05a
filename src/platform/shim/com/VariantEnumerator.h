#pragma once

// An enumerator over a fixed list of values, as a collection hands out: each
// Next copies the following items out, so the list owns its values and the
// caller owns its copies.

#include "platform/shim/com/EnumVariant.h"
#include "platform/shim/com/SingleInterfaceObject.h"

#include <boost/intrusive_ptr.hpp>

#include <vector>

namespace tesvara::shim {

class VariantEnumerator final : public SingleInterfaceObject<IEnumVARIANT> {
public:
    static boost::intrusive_ptr<VariantEnumerator> create();

    // Appends a copy of item; fails as VariantCopy does. Items are added
    // before the enumerator is handed out.
    HRESULT append(const VARIANT& item);

    // A failed copy leaves no item in items and none fetched.
    HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) override;

private:
    VariantEnumerator() : SingleInterfaceObject(IID_IEnumVARIANT) {}
    ~VariantEnumerator() override;

    std::vector<VARIANT> items_;
    size_t next_ = 0;
};

} // namespace tesvara::shim
