/*
 * Owns one string allocated by SQLite's formatter and gives it back with sqlite3_free before each
 * new format and on destruction.
 */
#include "core/utils/SqliteBuffer.h"

#include <sqlite3.h>

#include <cstdarg>

namespace tesvara {

SqliteBuffer::~SqliteBuffer()
{
    clear();
}

const char* SqliteBuffer::format(const char* format, ...)
{
    clear();
    va_list arguments;
    va_start(arguments, format);
    text_ = sqlite3_vmprintf(format, arguments);
    va_end(arguments);
    return text_;
}

void SqliteBuffer::clear()
{
    sqlite3_free(text_);
    text_ = nullptr;
}

} // namespace tesvara
