#pragma once

#include "core/msg/dsobject/TQInt.h"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace tesvara {

class DsObject;

// The base of the per-type managers that hold every messaging object the
// program knows: contacts, messages and attachments each live in exactly one
// manager, which merges what the service sends or the local store gives back
// and announces the changes in batches. Managers live on the program's
// thread; other threads reach them only through saveObjects.
class DsObjectManager {
public:
    static const wchar_t* const kAdd;       // "Add"
    static const wchar_t* const kUpdate;    // "Update"
    static const wchar_t* const kDelete;    // "Delete"
    static const wchar_t* const kLoggedOut; // "LoggedOut"
    static const wchar_t* const kError;     // "Error"

    // A change to one held object, named by its local id (0 for "LoggedOut",
    // "Error" and the deletion of an object that is not held). Listeners look
    // the object up by its local id.
    struct Notification {
        TQInt64 id;
        std::wstring action; // "Add", "Update", "Delete", "LoggedOut", "Error"

        // "Notification: id=" + id + ", action=" + action.
        std::string text() const;
    };
    typedef std::vector<Notification> Notifications;
    typedef std::vector<boost::shared_ptr<DsObject>> Objects;

    virtual ~DsObjectManager() {}

    // Applies a batch of objects of this manager's type; one notification
    // list is announced for it once the manager is loaded.
    virtual void handleDsObjects(Objects& batch) = 0;
    // Sets the loaded flag; setting it announces every held object as "Add".
    virtual void load(bool loaded) = 0;

    // Any thread: hands the objects to their managers on the program's thread.
    static void saveObjects(const Objects& objects);
    // The program's thread: applies the objects type by type, attachments
    // first (messages resolve their attachments as they are applied), then
    // posts the loaded announcement of every manager touched.
    static void saveObjectsSync(Objects objects);
    static void notifyLoaded(std::vector<DsObjectManager*> managers);

protected:
    DsObjectManager() {}
};

} // namespace tesvara
