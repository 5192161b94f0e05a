#pragma once

#include "core/msg/dsobject/Serializable.h"
#include "core/msg/dsobject/TQInt.h"

#include <string>

namespace tesvara {

// One row of the local object store: one text leaf of one object's archive.
// Least form: the row's values and its marshalling; the SQL statements, the
// row callbacks and the text form come with the messaging database.
class DsObjectStore : public Serializable {
public:
    DsObjectStore(const TQInt64& id, const std::wstring& type, const std::wstring& tag,
                  const std::wstring& val);
    DsObjectStore(const DsObjectStore&) = default;
    DsObjectStore& operator=(const DsObjectStore&) = default;
    virtual ~DsObjectStore() {}

    // Store mode: the leaf Tag with the text Val; load mode: Val from Tag.
    void marshall(Archive& archive) override;

    TQInt64 DsObjectId;
    std::wstring DsObjectType;
    std::wstring Tag;
    std::wstring Val;
};

} // namespace tesvara
