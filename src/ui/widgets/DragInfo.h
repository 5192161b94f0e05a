#pragma once

#include <boost/shared_ptr.hpp>

#include <map>

namespace tesvara {

// The base of a drag's payloads.
class DragAttachment {
public:
    virtual ~DragAttachment() {}
};

// A payload of one value.
template <class T>
class DragAttachmentT : public DragAttachment {
public:
    explicit DragAttachmentT(const T& value) : value_(value) {}
    const T& value() const { return value_; }

private:
    T value_;
};

// The payloads of one drag, by type. The types are the three constants
// below, compared by identity rather than by their texts, so every producer
// and consumer of a payload names it through the same constant. Program's
// thread only.
class DragInfo {
public:
    typedef const char* Type;

    // A shared ContentItem.
    static const Type contentItemType;
    // The item's thumbnail, a BitmapRef.
    static const Type imageType;
    // A messaging contact's identifier, a TQInt64.
    static const Type contactType;

    // Replaces any payload of that type.
    void set(Type type, const boost::shared_ptr<DragAttachment>& attachment);
    template <class T>
    void put(Type type, const T& value)
    {
        set(type, boost::shared_ptr<DragAttachment>(new DragAttachmentT<T>(value)));
    }

    // Null when the drag carries no payload of that type.
    boost::shared_ptr<DragAttachment> get(Type type) const;
    bool has(Type type) const { return payloads_.count(type) != 0; }
    // The value of a payload of that type and value type; null when absent
    // or of another value type.
    template <class T>
    const T* find(Type type) const
    {
        const auto found = payloads_.find(type);
        if (found == payloads_.end())
            return nullptr;
        const DragAttachmentT<T>* attachment = dynamic_cast<const DragAttachmentT<T>*>(found->second.get());
        return attachment ? &attachment->value() : nullptr;
    }
    size_t size() const { return payloads_.size(); }

private:
    // Ordered by the constants' addresses.
    std::map<Type, boost::shared_ptr<DragAttachment>> payloads_;
};

} // namespace tesvara
