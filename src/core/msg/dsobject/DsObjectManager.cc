/*
 * Carries objects from any thread to their managers. saveObjects posts the list to the thread
 * queue, saveObjectsSync splits it by type and gives each manager one batch, and notifyLoaded,
 * posted last, sets the loaded flag of each manager that got a batch.
 */
#include "core/msg/dsobject/DsObjectManager.h"

#include "core/msg/dsobject/DsObject.h"
#include "core/utils/PlatformServices.h"
#include "core/utils/ThreadQueue.h"
#include "core/utils/logging/LogStatement.h"

#include <boost/bind/bind.hpp>

#include <algorithm>

namespace tesvara {

const wchar_t* const DsObjectManager::kAdd = L"Add";
const wchar_t* const DsObjectManager::kUpdate = L"Update";
const wchar_t* const DsObjectManager::kDelete = L"Delete";
const wchar_t* const DsObjectManager::kLoggedOut = L"LoggedOut";
const wchar_t* const DsObjectManager::kError = L"Error";

std::string DsObjectManager::Notification::text() const
{
    return "Notification: id=" + std::to_string(id.value()) + ", action=" + toUtf8(action);
}

void DsObjectManager::saveObjects(const Objects& objects)
{
    ThreadQueue::getInstance()->post(boost::bind(&DsObjectManager::saveObjectsSync, objects));
}

void DsObjectManager::saveObjectsSync(Objects objects)
{
    // Empty pointers must go first, since the loop calls typeName on each element.
    objects.erase(std::remove(objects.begin(), objects.end(), boost::shared_ptr<DsObject>()), objects.end());
    std::vector<DsObjectManager*> managers;
    // Only the first pass has a fixed type; later ones take the type of the front object. Message
    // M1, Attachment A1, Contact C1, Message M2 are thus applied as A1, then M1 and M2, then C1.
    std::wstring next = L"Attachment";
    while (!objects.empty()) {
        const std::wstring type = next.empty() ? objects.front()->typeName() : next;
        next.clear();
        // The group of the type goes to the end, each group in arrival order,
        // so that of two copies of one object the later one stays.
        const Objects::iterator group = std::stable_partition(
            objects.begin(), objects.end(),
            [&type](const boost::shared_ptr<DsObject>& object) { return object->typeName() != type; });
        // Only the first pass can find no group. Later the front object always matches, so each
        // pass shortens the list and the loop ends.
        if (group == objects.end())
            continue;
        Objects batch(group, objects.end());
        DsObjectManager* manager = batch.front()->manager();
        const double start = currentTimeSeconds();
        manager->handleDsObjects(batch);
        TLOG_PERF << "DsObjectManager::saveObjects, DsObjectManager::handleDsObjects (" << type
                  << ") time: " << currentTimeSeconds() - start;
        // Lists a manager once, however many batches it received.
        if (std::find(managers.begin(), managers.end(), manager) == managers.end())
            managers.push_back(manager);
        objects.erase(group, objects.end());
    }
    if (!managers.empty())
        ThreadQueue::getInstance()->post(boost::bind(&DsObjectManager::notifyLoaded, managers));
}

void DsObjectManager::notifyLoaded(std::vector<DsObjectManager*> managers)
{
    for (DsObjectManager* manager : managers)
        manager->load(true);
}

} // namespace tesvara
