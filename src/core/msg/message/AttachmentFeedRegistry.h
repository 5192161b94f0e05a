#pragma once

#include "core/msg/dsobject/TQInt.h"

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <map>

namespace tesvara {

class AttachmentContentFeed;

// At most one live attachment feed per conversation thread: the mail views
// and the feed history reopen the same feed while anyone holds it. Keeps
// only weak pointers; made on first use and kept for the process.
// Program's thread only.
class AttachmentFeedRegistry {
public:
    static AttachmentFeedRegistry* instance();

    // The thread's live feed, or a new, filled one.
    boost::shared_ptr<AttachmentContentFeed> feedForThread(const TQInt64& threadId);
    // Called by a feed as it goes; a newer live feed of the thread stays.
    void forget(const TQInt64& threadId);

    size_t sizeForTesting() const { return feeds_.size(); }

private:
    AttachmentFeedRegistry() {}

    std::map<TQInt64, boost::weak_ptr<AttachmentContentFeed>> feeds_;
};

} // namespace tesvara
