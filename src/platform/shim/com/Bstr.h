#pragma once

// Length-prefixed wide strings as the object model passes them: a BSTR
// points at the first character, the length is kept in front of it and a NUL
// follows the last character, so a BSTR also reads as a C string. A null
// BSTR is the empty string. Embedded NULs are kept; the length counts them.

#include "platform/shim/base/WinTypes.h"

namespace tesvara::shim {

typedef wchar_t OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef OLECHAR* BSTR;

// A new BSTR with the characters up to the NUL; null for a null text or
// when memory runs out.
BSTR SysAllocString(const OLECHAR* text);
// A new BSTR of length characters, copied from text when it is not null
// (else left zeroed); null when memory runs out.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// Frees a BSTR made by the two above; null is allowed.
void SysFreeString(BSTR text);
// The characters of a BSTR, 0 for null.
UINT SysStringLen(BSTR text);

} // namespace tesvara::shim
