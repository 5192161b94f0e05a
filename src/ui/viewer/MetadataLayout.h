#pragma once

#include "render/Layer.h"

#include <boost/shared_ptr.hpp>

namespace tesvara {

class MetadataCell;

// The metadata panel's two slots, in their least form: the cells it holds.
class MetadataLayout : public Layer {
public:
    // An empty cell empties the slot.
    void setUpperCell(const boost::shared_ptr<MetadataCell>& cell) { upper_ = cell; }
    void setLowerCell(const boost::shared_ptr<MetadataCell>& cell) { lower_ = cell; }
    // Empties both slots.
    void clear();

    const boost::shared_ptr<MetadataCell>& upperCell() const { return upper_; }
    const boost::shared_ptr<MetadataCell>& lowerCell() const { return lower_; }

private:
    boost::shared_ptr<MetadataCell> upper_;
    boost::shared_ptr<MetadataCell> lower_;
};

} // namespace tesvara
