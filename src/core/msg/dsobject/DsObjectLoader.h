#pragma once

#include "core/msg/dsobject/Archive.h"
#include "core/msg/dsobject/DsObject.h"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace tesvara {

class DsObjectStore;

// Turns the rows of the object store, read in (id, type) order, back into
// objects: the consecutive rows of one (id, type) pair are collected into an
// archive, and the object of that type reads itself from it. One loader
// serves one load.
class DsObjectLoader {
public:
    DsObjectLoader();

    // Adds one row; a row of another object first finishes the current one.
    void addRow(const DsObjectStore& row);
    // Finishes the last object.
    void finish();

    // The objects made so far, in row order. They have fresh local ids (the
    // "LocalId" leaf is never stored) and no nested objects.
    const std::vector<boost::shared_ptr<DsObject>>& objects() const { return objects_; }

    // The row callback of the select-all statement; target is a loader.
    static int rowCallback(void* target, int columns, char** values, char** names);

private:
    // Makes the collected object and starts a new archive. The rows of a type
    // the factory does not know are dropped, never read by the next object.
    void createDsObject();

    Archive archive_;
    std::wstring type_;
    TQInt64 id_;
    bool started_ = false;
    std::vector<boost::shared_ptr<DsObject>> objects_;
};

} // namespace tesvara
