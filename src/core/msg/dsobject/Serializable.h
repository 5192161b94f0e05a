#pragma once

#include <string>

namespace tesvara {

class Archive;

// Something that writes its fields into an Archive and reads them back out
// of one through the same function: each field's put operation runs in store
// mode and the matching get in load mode, so one function names every key in
// both directions. Not deleted through this interface.
class Serializable {
public:
    virtual void marshall(Archive& archive) = 0;

    // Reads this object from the archive; nothing when the archive stores.
    void unmarshall(Archive& archive);
    // This object's XML text at the given depth; empty when it writes nothing.
    std::wstring toXmlString(int depth) const;

protected:
    Serializable() {}
    Serializable(const Serializable&) = default;
    Serializable& operator=(const Serializable&) = default;
    ~Serializable() {}
};

} // namespace tesvara
