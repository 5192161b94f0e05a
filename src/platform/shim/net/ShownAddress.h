#pragma once

// Addresses as a program shows or logs them: the user name and password an
// address may carry are never shown, and where only the page is named its
// query and fragment, which may hold keys, are left out too.

#include <string>

namespace tesvara::shim {

// The address without "user:password@" before its host; any other text as
// it is.
std::string withoutCredentials(const std::string& url);
// The same without its query and fragment.
std::string shownAddress(const std::string& url);

} // namespace tesvara::shim
