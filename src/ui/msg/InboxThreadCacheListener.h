#pragma once

#include "core/msg/dsobject/DsObjectManager.h"
#include "core/utils/sigslot.h"

#include <string>
#include <vector>

namespace tesvara {

// Routes the message and contact change batches and the log-out to the
// inbox thread caches. Made once, with the first thread cache, and kept for
// the life of the process. Program's thread only.
class InboxThreadCacheListener : public sigslot::has_slots<> {
public:
    static void ensureCreated();

private:
    InboxThreadCacheListener();

    void onMessages(const std::vector<DsObjectManager::Notification>& notifications);
    void onContacts(const std::vector<DsObjectManager::Notification>& notifications);
    void onLoginState(const std::wstring& state);
};

} // namespace tesvara
