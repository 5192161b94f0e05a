#pragma once

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>

namespace tesvara {

// The payload holder of a drag, in its least form.
class DragAttachment {
public:
    virtual ~DragAttachment() {}
};

// The payloads of one drag by type name.
typedef std::map<std::string, boost::shared_ptr<DragAttachment>> DragInfo;

} // namespace tesvara
