/*
 * Connects the global change signals to the static entry points of the thread caches. Message
 * batches go through by id and touch single threads, while a contact batch or a log-out
 * invalidates every live cache.
 */
#include "ui/msg/InboxThreadCacheListener.h"

#include "core/msg/MessageManager.h"
#include "core/msg/contact/ContactManager.h"
#include "core/msg/login/LoginManager.h"
#include "ui/msg/InboxThreadCache.h"

namespace tesvara {

void InboxThreadCacheListener::ensureCreated()
{
    // Never deleted, so the connections hold for good; later calls find it initialised.
    static InboxThreadCacheListener* listener = new InboxThreadCacheListener;
    (void)listener;
}

InboxThreadCacheListener::InboxThreadCacheListener()
{
    DsObjectManagerT<Message>::objectsChanged.connect(this, &InboxThreadCacheListener::onMessages);
    DsObjectManagerT<Contact>::objectsChanged.connect(this, &InboxThreadCacheListener::onContacts);
    loginStateChanged.connect(this, &InboxThreadCacheListener::onLoginState);
}

void InboxThreadCacheListener::onMessages(const std::vector<DsObjectManager::Notification>& notifications)
{
    InboxThreadCache::handleNotifications(notifications);
}

void InboxThreadCacheListener::onContacts(const std::vector<DsObjectManager::Notification>&)
{
    // Caches store participant names as text, and a contact's id does not tell which threads list
    // it.
    InboxThreadCache::refreshAll();
}

void InboxThreadCacheListener::onLoginState(const std::wstring& state)
{
    if (state == LoginManager::kNotLoggedIn)
        InboxThreadCache::refreshAll();
}

} // namespace tesvara
