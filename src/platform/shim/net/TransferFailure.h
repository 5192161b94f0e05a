#pragma once

// How a libcurl transfer failed, in the words every fetch of the program
// uses: the network session's, the viewer's (through the platform) and the
// stand-in browser's.

#include <curl/curl.h>

#include <string>

namespace tesvara::shim {

// Which way a transfer that got no answer from its server failed:
// "refused", "unreachable", "timed out" or "cut off"; empty when the
// failure was another (or there was none).
std::string noAnswerWay(CURL* easy, int curlResult);

// A server's answer of an error status, in words: "the server answered 404
// (Not Found)", with the reason phrase where the status is a common one.
std::string httpStatusCause(long status);

// noAnswerWay, or else the failure in the library's words ("the response is
// too large" for one stopped at its size cap).
std::string transferFailureReason(CURL* easy, int curlResult);

// A transfer that moves less than a byte a second for this long fails, so
// a server that stalls or trickles cannot hold a request for ever:
// kLowSpeedSeconds, or what TESVARA_LOW_SPEED_SECONDS sets (tests).
constexpr long kLowSpeedSeconds = 30;
long lowSpeedSeconds();

// The whole seconds the environment variable gives, where tests shorten a
// time limit of transfers; `otherwise` when it gives none above zero.
long secondsFromEnvironment(const char* variable, long otherwise);

} // namespace tesvara::shim
