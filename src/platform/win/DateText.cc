/*
 * Formats times in local time: formatLocalTime writes a fixed-width text, and formatMessageDate
 * cuts its parts out by position. The month and day start at 4, the hour at 11, the minute at 14
 * and the year at 20, so a change to the format must change these offsets too.
 */
#include "core/utils/TextUtils.h"
#include "platform/win/WinServices.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace tesvara {

std::wstring formatLocalTime(double seconds)
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    time_t whole = static_cast<time_t>(std::trunc(seconds));
    struct tm local;
    if (!std::isfinite(seconds) || !localtime_r(&whole, &local))
        return std::wstring();
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %04d", days[local.tm_wday], months[local.tm_mon],
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, local.tm_year + 1900);
    return fromUtf8(text);
}

std::wstring formatMessageDate(double seconds)
{
    std::wstring text = formatLocalTime(seconds);
    std::wstring today = formatLocalTime(currentTimeSeconds());
    // This catches the empty text of a failed conversion, on which substr would throw.
    if (text.size() < 24 || today.size() < 24)
        return std::wstring();
    std::wstring day = text.substr(4, 6);
    std::wstring hourText = text.substr(11, 2);
    std::wstring minute = text.substr(14, 2);
    // The year counts too: the same date of another year is not today.
    if (day == today.substr(4, 6) && text.substr(20) == today.substr(20))
        day.clear();
    int hour = parseDecimalWide(hourText.c_str());
    std::wstring suffix = L"am";
    // 14:07 gives 2:07pm, 12:05 stays 12:05pm through the zero case below, and 00:30 gives
    // 12:30am.
    if (hour >= 12) {
        suffix = L"pm";
        hour -= 12;
    }
    if (hour == 0)
        hour = 12;
    // For a time of today, day is empty and the result starts with the two spaces.
    return day + L"  " + std::to_wstring(hour) + L":" + minute + suffix;
}

} // namespace tesvara
