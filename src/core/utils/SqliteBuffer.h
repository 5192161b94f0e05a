#pragma once

namespace tesvara {

// Holds one text formatted by SQLite's printf. "%Q" quotes its argument as an
// SQL string literal (inner quotes doubled, NULL for a null pointer); every
// value put into a statement goes through it.
class SqliteBuffer {
public:
    SqliteBuffer() {}
    ~SqliteBuffer();

    // Replaces the held text by the formatted one and returns it (null when
    // SQLite runs out of memory).
    const char* format(const char* format, ...);
    void clear();
    const char* text() const { return text_; }

private:
    SqliteBuffer(const SqliteBuffer&) = delete;
    SqliteBuffer& operator=(const SqliteBuffer&) = delete;

    char* text_ = nullptr;
};

} // namespace tesvara
