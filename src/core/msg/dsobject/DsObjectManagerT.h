#pragma once

#include "core/msg/dsobject/DsObjectManager.h"
#include "core/utils/logging/LogStatement.h"

#include <boost/shared_ptr.hpp>

#include <map>

namespace tesvara {

// The objects of type T, keyed by local id, with an index from server id to
// local id. Program's thread only. Least form: one object at a time is merged
// by handleDsObject and looked up; batches, signals, the loaded gate and the
// log-out reset come with the managers.
template <class T>
class DsObjectManagerT : public DsObjectManager {
public:
    typedef std::map<TQInt64, boost::shared_ptr<T>> Objects;

    // Merges one object: a deleted one is removed, an invalid one refused,
    // one already held (by local id, else by server id) replaced under the
    // local id it had.
    Notification handleDsObject(T& obj)
    {
        if (!obj.Deleted && !obj.isValid()) {
            TLOG_ERROR << "Invalid object \n" << obj.toXmlString(0);
            return Notification{TQInt64(), L"Error"};
        }
        typename Objects::iterator found = objects_.find(obj.LocalId);
        if (found == objects_.end())
            found = findById(obj.Id);
        if (obj.Deleted) {
            if (found == objects_.end())
                return Notification{TQInt64(), L"Delete"};
            serverIndex_.erase(obj.Id);
            const TQInt64 localId = found->first;
            objects_.erase(found);
            return Notification{localId, L"Delete"};
        }
        const boost::shared_ptr<T> copy(new T(obj));
        std::wstring action = L"Add";
        if (found != objects_.end()) {
            copy->adoptLocalId(found->second);
            objects_.erase(found);
            action = L"Update";
        }
        objects_.insert(std::make_pair(copy->LocalId, copy));
        if (obj.Id != 0)
            serverIndex_.insert(std::make_pair(copy->Id, copy->LocalId));
        return Notification{copy->LocalId, action};
    }

    // Empty when no object is held under the local id.
    boost::shared_ptr<T> get(const TQInt64& localId) const
    {
        const typename Objects::const_iterator found = objects_.find(localId);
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
    // 0 when the server id is 0 or not indexed.
    TQInt64 localIdOf(const TQInt64& serverId) const
    {
        if (serverId == 0)
            return TQInt64();
        const std::map<TQInt64, TQInt64>::const_iterator found = serverIndex_.find(serverId);
        return found == serverIndex_.end() ? TQInt64() : found->second;
    }
    typename Objects::iterator findById(const TQInt64& serverId)
    {
        const std::map<TQInt64, TQInt64>::const_iterator found = serverIndex_.find(serverId);
        return found == serverIndex_.end() ? objects_.end() : objects_.find(found->second);
    }

protected:
    DsObjectManagerT() {}
    ~DsObjectManagerT() {}

    // In ascending local-id order.
    const Objects& objects() const { return objects_; }

private:
    Objects objects_;
    std::map<TQInt64, TQInt64> serverIndex_;
};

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
    ~DsObjectSingletonManagerT() {}
};

} // namespace tesvara
