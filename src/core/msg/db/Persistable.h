#pragma once

#include <string>
#include <vector>

namespace tesvara {

// The base of the rows of the messaging database. A row is built from a
// result row in the form a row callback receives it: the column count and
// the columns as zero-terminated UTF-8 texts (null for NULL).
class Persistable {
public:
    virtual ~Persistable() {}

    // The columns as wide texts; a NULL column is the empty text.
    static std::vector<std::wstring> columnTexts(int count, char** values);

protected:
    Persistable() {}
    Persistable(const Persistable&) = default;
    Persistable& operator=(const Persistable&) = default;
};

} // namespace tesvara
