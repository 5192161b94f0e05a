#pragma once

#include "core/msg/dsobject/DsObject.h"
#include "core/msg/dsobject/DsObjectManager.h"
#include "core/msg/login/LoginManager.h"
#include "core/utils/sigslot.h"
#include "core/utils/logging/LogStatement.h"

#include <boost/pointer_cast.hpp>
#include <boost/shared_ptr.hpp>

#include <map>
#include <string>
#include <vector>

namespace tesvara {

// The objects of type T, keyed by local id, with an index from server id to
// local id, and the announcement of their changes. Program's thread only.
//
// Batches are announced on the class-wide objectsChanged once the manager is
// loaded; before that their notifications are dropped, and loading announces
// everything held as "Add". The log-out empties the manager.
template <class T>
class DsObjectManagerT : public DsObjectManager, public sigslot::has_slots<> {
public:
    typedef std::map<TQInt64, boost::shared_ptr<T>> ObjectMap;

    // One per type: contacts, messages, attachments.
    static sigslot::signal1<const Notifications&> objectsChanged;

    // Merges one object: a deleted one is removed, an invalid one refused,
    // one already held (by local id, else by server id) replaced under the
    // local id it had. Revisions are not compared.
    Notification handleDsObject(T& obj)
    {
        if (!obj.Deleted) {
            // Kind, ids and the broken fields only: the object's text (a
            // message's body, an attachment's addresses) stays out of the log.
            const std::vector<const char*> invalid = obj.invalidFields();
            if (!invalid.empty()) {
                std::string fields;
                for (const char* field : invalid)
                    fields += std::string(" ") + field;
                TLOG_ERROR << "Invalid object " << obj.typeName() << " Id " << obj.Id.value() << " LocalId "
                           << obj.LocalId.value() << ", missing:" << fields;
                return Notification{TQInt64(), kError};
            }
        }
        typename ObjectMap::iterator found = objects_.find(obj.LocalId);
        if (found == objects_.end())
            found = findById(obj.Id);
        if (obj.Deleted) {
            if (found == objects_.end())
                return Notification{TQInt64(), kDelete};
            serverIndex_.erase(obj.Id);
            const TQInt64 localId = found->first;
            objects_.erase(found);
            return Notification{localId, kDelete};
        }
        const boost::shared_ptr<T> copy(new T(obj));
        std::wstring action = kAdd;
        if (found != objects_.end()) {
            copy->adoptLocalId(found->second);
            objects_.erase(found);
            action = kUpdate;
        }
        objects_.insert(std::make_pair(copy->LocalId, copy));
        if (obj.Id != 0)
            serverIndex_.insert(std::make_pair(copy->Id, copy->LocalId));
        return Notification{copy->LocalId, action};
    }

    // Each object is copied as a T, finished by its afterLoad step and
    // merged. An object of another type is logged and skipped.
    void handleDsObjects(Objects& batch) override
    {
        Notifications notifications;
        for (const boost::shared_ptr<DsObject>& object : batch) {
            const boost::shared_ptr<T> typed = boost::dynamic_pointer_cast<T>(object);
            if (!typed) {
                TLOG_ERROR << "DsObjectManager::handleDsObjects: skipped an object of type "
                           << (object ? object->typeName() : std::wstring(L"(none)")) << " that is not a "
                           << T::kTypeName;
                continue;
            }
            T copy(*typed);
            copy.afterLoad();
            notifications.push_back(handleDsObject(copy));
        }
        if (loaded_ && !notifications.empty())
            objectsChanged.emit(notifications);
    }

    // Setting the flag announces every held object as "Add", in local-id
    // order; the flag is set first, so that listeners see a loaded manager.
    void load(bool loaded) override
    {
        if (loaded == loaded_)
            return;
        loaded_ = loaded;
        if (!loaded)
            return;
        Notifications notifications;
        for (const typename ObjectMap::value_type& entry : objects_)
            notifications.push_back(Notification{entry.first, kAdd});
        if (!notifications.empty())
            objectsChanged.emit(notifications);
    }
    bool isLoaded() const { return loaded_; }
    // The number of objects held.
    size_t count() const { return objects_.size(); }

    // Empties the manager; the loaded flag stays.
    void clear()
    {
        TLOG_DEBUG << "Clearing DsObjectManager for type " << T::kTypeName;
        objects_.clear();
        serverIndex_.clear();
    }

    // Empty when no object is held under the local id.
    boost::shared_ptr<T> get(const TQInt64& localId) const
    {
        const typename ObjectMap::const_iterator found = objects_.find(localId);
        return found == objects_.end() ? boost::shared_ptr<T>() : found->second;
    }
    // 0 when the local id is 0, not held, or its object has no server id.
    TQInt64 serverIdOf(const TQInt64& localId) const
    {
        if (localId == 0)
            return TQInt64();
        const boost::shared_ptr<T> object = get(localId);
        return object ? object->Id : TQInt64();
    }
    // The non-zero server ids of the held objects among the local ids, in
    // their order.
    std::vector<TQInt64> serverIdsOf(const std::vector<TQInt64>& localIds) const
    {
        std::vector<TQInt64> ids;
        for (const TQInt64& localId : localIds) {
            const TQInt64 id = serverIdOf(localId);
            if (id != 0)
                ids.push_back(id);
        }
        return ids;
    }
    // 0 when the server id is 0 or not indexed.
    TQInt64 localIdOf(const TQInt64& serverId) const
    {
        if (serverId == 0)
            return TQInt64();
        const std::map<TQInt64, TQInt64>::const_iterator found = serverIndex_.find(serverId);
        return found == serverIndex_.end() ? TQInt64() : found->second;
    }
    typename ObjectMap::iterator findById(const TQInt64& serverId)
    {
        const std::map<TQInt64, TQInt64>::const_iterator found = serverIndex_.find(serverId);
        return found == serverIndex_.end() ? objects_.end() : objects_.find(found->second);
    }

    // "Not Logged In" empties the manager and announces "LoggedOut", loaded
    // or not.
    void onLoggedOut(const std::wstring& state)
    {
        if (state != LoginManager::kNotLoggedIn)
            return;
        clear();
        objectsChanged.emit(Notifications{Notification{TQInt64(), kLoggedOut}});
    }

protected:
    DsObjectManagerT()
    {
        LoginManager::getInstance();
        loginStateChanged.connect(this, &DsObjectManagerT::onLoggedOut);
    }
    ~DsObjectManagerT() override {}

    // In ascending local-id order.
    const ObjectMap& objects() const { return objects_; }

private:
    ObjectMap objects_;
    std::map<TQInt64, TQInt64> serverIndex_;
    bool loaded_ = false;
};

template <class T>
sigslot::signal1<const DsObjectManager::Notifications&> DsObjectManagerT<T>::objectsChanged;

// A manager M of T that exists once per process, made on first use and
// never destroyed.
template <class T, class M>
class DsObjectSingletonManagerT : public DsObjectManagerT<T> {
public:
    static M* getInstance()
    {
        static M* instance = new M;
        return instance;
    }

protected:
    DsObjectSingletonManagerT() {}
    ~DsObjectSingletonManagerT() override {}
};

} // namespace tesvara
