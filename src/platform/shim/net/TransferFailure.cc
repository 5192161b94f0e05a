#include "platform/shim/net/TransferFailure.h"

#include <cerrno>
#include <cstdlib>

namespace tesvara::shim {

std::string noAnswerWay(CURL* easy, int curlResult)
{
    long osError = 0;
    switch (curlResult) {
    case CURLE_OPERATION_TIMEDOUT:
        return "timed out";
    case CURLE_COULDNT_RESOLVE_HOST:
        return "unreachable";
    case CURLE_COULDNT_CONNECT:
        curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osError);
        if (osError == ECONNREFUSED)
            return "refused";
        if (osError == EHOSTUNREACH || osError == ENETUNREACH)
            return "unreachable";
        if (osError == ETIMEDOUT)
            return "timed out";
        return std::string();
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return "cut off";
    default:
        return std::string();
    }
}

std::string transferFailureReason(CURL* easy, int curlResult)
{
    const std::string way = noAnswerWay(easy, curlResult);
    if (!way.empty())
        return way;
    if (curlResult == CURLE_WRITE_ERROR)
        return "the response is too large";
    return curl_easy_strerror(static_cast<CURLcode>(curlResult));
}

long lowSpeedSeconds()
{
    static const long seconds = secondsFromEnvironment("TESVARA_LOW_SPEED_SECONDS", kLowSpeedSeconds);
    return seconds;
}

long secondsFromEnvironment(const char* variable, long otherwise)
{
    const char* text = std::getenv(variable);
    const long value = text ? std::strtol(text, nullptr, 10) : 0;
    return value > 0 ? value : otherwise;
}

} // namespace tesvara::shim
