#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace tesvara {

// The record of a failed reply. Codes the client gives meaning to: 0 no
// error, 5 a service error that also ends the login, 1000 a lost connection,
// 1001 no service configured (nothing was sent).
struct TQServerError {
    static const int32_t kLostConnection = 1000;
    static const int32_t kNoService = 1001;
    static const int32_t kEndsLogin = 5;

    int32_t errorCode = 0;
    // The text shown to the user.
    std::wstring errorString;
    // The Type of the failed request.
    std::wstring requestType;
    std::wstring errorUrl;
    std::wstring errorUrlName;
};

// "ErrorCode: " + code + ", ErrorString: " + text + ", ErrorUrl: " + url +
// ", ErrorUrlName: " + name, then a line feed; UTF-8.
std::ostream& operator<<(std::ostream& out, const TQServerError& error);

} // namespace tesvara
