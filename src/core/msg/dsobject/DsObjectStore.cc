#include "core/msg/dsobject/DsObjectStore.h"

#include "core/msg/dsobject/Archive.h"

namespace tesvara {

DsObjectStore::DsObjectStore(const TQInt64& id, const std::wstring& type, const std::wstring& tag,
                             const std::wstring& val)
    : DsObjectId(id), DsObjectType(type), Tag(tag), Val(val)
{
}

void DsObjectStore::marshall(Archive& archive)
{
    if (archive.isStoring())
        archive.putText(Tag, Val);
    else
        archive.getText(Tag, Val);
}

} // namespace tesvara
