/*
 * Turns libcurl result codes and HTTP statuses into short phrases, and reads time limits from the
 * environment. transferFailureReason asks noAnswerWay first and goes on to other wording only when
 * that returns an empty string.
 */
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
        // One libcurl code covers many failed connects, so the system error kept on the handle
        // tells them apart. The handle must therefore still be the one that ran the transfer.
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

std::string httpStatusCause(long status)
{
    static const struct {
        long status;
        const char* phrase;
    } kPhrases[] = {
        {400, "Bad Request"},           {401, "Unauthorized"},         {403, "Forbidden"},
        {404, "Not Found"},             {405, "Method Not Allowed"},   {406, "Not Acceptable"},
        {408, "Request Timeout"},       {410, "Gone"},                 {429, "Too Many Requests"},
        {500, "Internal Server Error"}, {501, "Not Implemented"},      {502, "Bad Gateway"},
        {503, "Service Unavailable"},   {504, "Gateway Timeout"},
    };
    std::string cause = "the server answered " + std::to_string(status);
    for (const auto& known : kPhrases) {
        if (known.status == status)
            return cause + " (" + known.phrase + ")";
    }
    return cause;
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
    // Read once, on the first call; later changes to the environment have no effect.
    static const long seconds = secondsFromEnvironment("TESVARA_LOW_SPEED_SECONDS", kLowSpeedSeconds);
    return seconds;
}

long secondsFromEnvironment(const char* variable, long otherwise)
{
    const char* text = std::getenv(variable);
    // strtol stops at the first character that is no digit: "45s" gives 45, while "abc", "0" and
    // "-5" all end in `otherwise`.
    const long value = text ? std::strtol(text, nullptr, 10) : 0;
    return value > 0 ? value : otherwise;
}

} // namespace tesvara::shim
