#pragma once

#include "core/msg/db/DbUtil.h"
#include "core/msg/db/Persistable.h"
#include "core/msg/dsobject/TQInt.h"

#include <string>

namespace tesvara {

// A row of the table Revisions: the last revision listed of one object kind
// ("Contacts" or "Messages"), with the poller's in-progress flag, which is
// not stored.
class RevisionStore : public Persistable {
public:
    RevisionStore(const std::wstring& dsObjectType, const TQInt64& revision, bool listInProgress)
        : dsObjectType_(dsObjectType), revision_(revision), listInProgress_(listInProgress)
    {
    }
    // Columns kind, revision; not in progress.
    RevisionStore(int columns, char** values);

    const std::wstring& dsObjectType() const { return dsObjectType_; }
    const TQInt64& revision() const { return revision_; }
    void setRevision(const TQInt64& revision) { revision_ = revision; }
    bool listInProgress() const { return listInProgress_; }
    void setListInProgress(bool inProgress) { listInProgress_ = inProgress; }

    // "DsObjectType: " + kind + ", Revision: " + revision + ", listInProgress: "
    // + 1 or 0.
    std::string text() const;

    static DbStatement createStmt();
    static DbStatement selectStmt();
    static DbStatement countStmt(const RevisionStore& row);
    static DbStatement insertStmt(const RevisionStore& row);
    static DbStatement updateStmt(const RevisionStore& row);

    // Appends the row to a std::vector<RevisionStore>.
    static int selectCallback(void* target, int columns, char** values, char** names);

private:
    std::wstring dsObjectType_;
    TQInt64 revision_;
    bool listInProgress_ = false;
};

} // namespace tesvara
