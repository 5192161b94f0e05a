#pragma once

#include "core/msg/db/DbUtil.h"
#include "core/msg/db/Persistable.h"
#include "core/msg/dsobject/TQInt.h"

#include <string>
#include <vector>

namespace tesvara {

// A row of the table Schema: the schema version of the client ("Client")
// or of the service ("Server").
class SchemaStore : public Persistable {
public:
    SchemaStore(const std::wstring& type, const TQInt64& version) : type_(type), version_(version) {}
    // Columns type, version.
    SchemaStore(int columns, char** values);

    const std::wstring& type() const { return type_; }
    const TQInt64& version() const { return version_; }
    // "type: " + type + ", version: " + version + "\n".
    std::string text() const;

    static DbStatement createStmt();
    static DbStatement selectStmt();
    static DbStatement insertStmt(const SchemaStore& row);

    // Appends the row to a std::vector<SchemaStore>.
    static int selectCallback(void* target, int columns, char** values, char** names);

private:
    std::wstring type_;
    TQInt64 version_;
};

} // namespace tesvara
