#pragma once

#include "core/msg/db/DbUtil.h"
#include "core/msg/db/Persistable.h"
#include "core/msg/dsobject/Serializable.h"
#include "core/msg/dsobject/TQInt.h"

#include <string>

namespace tesvara {

// One row of the local object store: one text leaf of one object's archive,
// under the object's service id and type name. The rows of an object are
// those of its (id, type) pair, so a message and a contact that share a
// service id keep their rows apart.
class DsObjectStore : public Persistable, public Serializable {
public:
    DsObjectStore(const TQInt64& id, const std::wstring& type, const std::wstring& tag, const std::wstring& val);
    // Columns type, id, key, text.
    DsObjectStore(int columns, char** values);
    DsObjectStore(const DsObjectStore&) = default;
    DsObjectStore& operator=(const DsObjectStore&) = default;

    // Store mode: the leaf Tag with the text Val; load mode: Val from Tag.
    void marshall(Archive& archive) override;

    const TQInt64& dsObjectId() const { return dsObjectId_; }
    const std::wstring& dsObjectType() const { return dsObjectType_; }
    const std::wstring& tag() const { return tag_; }
    const std::wstring& val() const { return val_; }

    // "DsObjectId: " + id + ", TypeTag: " + type + ", Tag: " + key + ", Val: "
    // + text + "\n".
    std::string text() const;

    static DbStatement createStmt();
    static DbStatement createIndexStmt();
    // Every row, those of one object together and in the order written.
    static DbStatement selectStmt();
    // The rows of one object, in the order written.
    static DbStatement selectStmt(const TQInt64& id, const std::wstring& type);
    static DbStatement deleteStmt(const TQInt64& id, const std::wstring& type);
    // The insert prepared once per batch; insertValues gives its values.
    static DbStatement prepareStmt();
    // The row's values for prepareStmt: the texts stored with their
    // terminating zero byte, as the file format has them.
    static DbStatement insertValues(const DsObjectStore& row);

    // Appends the row to a std::vector<DsObjectStore>.
    static int selectCallback(void* target, int columns, char** values, char** names);

private:
    TQInt64 dsObjectId_;
    std::wstring dsObjectType_;
    std::wstring tag_;
    std::wstring val_;
};

} // namespace tesvara
