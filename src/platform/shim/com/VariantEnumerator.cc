/*
 * Holds copies of VARIANT values and hands them out in order, with next_ marking the first item
 * not yet fetched; the destructor clears the list's own copies and the caller must clear those it
 * receives.
 */
#include "platform/shim/com/VariantEnumerator.h"

namespace tesvara::shim {

boost::intrusive_ptr<VariantEnumerator> VariantEnumerator::create()
{
    return boost::intrusive_ptr<VariantEnumerator>(new VariantEnumerator());
}

VariantEnumerator::~VariantEnumerator()
{
    for (VARIANT& item : items_)
        VariantClear(&item);
}

HRESULT VariantEnumerator::append(const VARIANT& item)
{
    VARIANT copy;
    VariantInit(&copy);
    const HRESULT hr = VariantCopy(&copy, &item);
    if (FAILED(hr))
        return hr;
    // The struct is stored bit for bit, so what copy owns passes to the list; clearing copy here
    // would free it twice.
    items_.push_back(copy);
    return S_OK;
}

HRESULT VariantEnumerator::Next(ULONG count, VARIANT* items, ULONG* fetched)
{
    if (fetched)
        *fetched = 0;
    if (!items || (!fetched && count != 1))
        return E_POINTER;
    ULONG copied = 0;
    while (copied < count && next_ + copied < items_.size()) {
        VariantInit(&items[copied]);
        const HRESULT hr = VariantCopy(&items[copied], &items_[next_ + copied]);
        if (FAILED(hr)) {
            for (ULONG i = 0; i < copied; ++i)
                VariantClear(&items[i]);
            return hr;
        }
        ++copied;
    }
    // Moves only once the copies have succeeded, so a failed call can be repeated. With five items
    // and next_ at 3, asking for four copies two and answers S_FALSE.
    next_ += copied;
    if (fetched)
        *fetched = copied;
    return copied == count ? S_OK : S_FALSE;
}

} // namespace tesvara::shim
