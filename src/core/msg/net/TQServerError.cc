/*
 * Writes an error record as one labelled line, converting its wide strings to UTF-8 and leaving
 * requestType out.
 */
#include "core/msg/net/TQServerError.h"

#include "core/utils/TextUtils.h"

namespace tesvara {

std::ostream& operator<<(std::ostream& out, const TQServerError& error)
{
    return out << "ErrorCode: " << error.errorCode << ", ErrorString: " << toUtf8(error.errorString)
               << ", ErrorUrl: " << toUtf8(error.errorUrl) << ", ErrorUrlName: " << toUtf8(error.errorUrlName)
               << "\n";
}

} // namespace tesvara
