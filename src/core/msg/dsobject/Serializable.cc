#include "core/msg/dsobject/Serializable.h"

#include "core/msg/dsobject/Archive.h"

namespace tesvara {

void Serializable::unmarshall(Archive& archive)
{
    if (!archive.isStoring())
        marshall(archive);
}

std::wstring Serializable::toXmlString(int depth) const
{
    Archive archive(true);
    // A storing archive only reads the object: marshall changes nothing here.
    const_cast<Serializable*>(this)->marshall(archive);
    return archive.toXml(depth);
}

} // namespace tesvara
