#pragma once

#include "core/msg/dsobject/TQInt.h"

#include <boost/shared_ptr.hpp>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace tesvara {

class Archive;
class Attachment;
class DomNode;
class EmailRoute;
class GenericRoute;
class Serializable;

// The value of one archive entry: a text leaf, or a nested archive.
class ArchiveValue {
public:
    explicit ArchiveValue(const std::wstring& text);
    explicit ArchiveValue(const boost::shared_ptr<Archive>& child);

    bool isText() const { return isText_; }
    // Empty for a child.
    const std::wstring& text() const { return text_; }
    // Empty for a leaf.
    const boost::shared_ptr<Archive>& child() const { return child_; }

private:
    bool isText_;
    std::wstring text_;
    boost::shared_ptr<Archive> child_;
};

// The key and value form of one data-store object. Its XML text is what
// travels to and from the messaging service, and its leaves are the rows of
// the local object store.
//
// Entries are ordered by key (code point by code point, so upper-case ASCII
// sorts before lower-case); entries of one key keep the order they were added
// in. That order, not the order in which an object puts its fields, is the
// order of the XML elements and of the stored rows. A leaf never holds the
// empty text, and a list is its key repeated once per element.
//
// An archive serves one marshalling on one thread at a time.
class Archive {
public:
    typedef std::multimap<std::wstring, ArchiveValue> Entries;

    // storing: true for store mode (objects put their fields in), false for
    // load mode (objects get their fields out).
    explicit Archive(bool storing);

    bool isStoring() const { return storing_; }
    // Sets the mode of this archive and of every nested one.
    void setMode(bool storing);

    // The XML element name: the type name of the object marshalled in.
    const std::wstring& typeName() const { return typeName_; }
    void setTypeName(const std::wstring& name) { typeName_ = name; }

    const Entries& entries() const { return entries_; }

    // Store mode. Empty texts, zero numbers, clear flags and empty routes add
    // nothing; putBool always adds "true" or "false"; putObject always adds
    // its child, even an empty one.
    void putText(const std::wstring& key, const std::wstring& text);
    void putTextList(const std::wstring& key, const std::vector<std::wstring>& texts);
    void putInt(const std::wstring& key, int value);
    void putId(const std::wstring& key, const TQInt64& id);
    void putIdList(const std::wstring& key, const std::vector<TQInt64>& ids);
    void putFlag(const std::wstring& key, bool flag);
    void putBool(const std::wstring& key, bool value);
    void putRoute(const std::wstring& key, const GenericRoute& route);
    void putRouteList(const std::wstring& key, const std::vector<GenericRoute>& routes);
    void putObject(const std::wstring& key, Serializable& object);
    void putObjectList(const std::wstring& key, std::vector<Attachment>& objects);

    // Load mode. A scalar reads the key's first entry and stays as it was
    // when the key is absent; a list appends one element per entry and is
    // never cleared first. Numbers that do not read are 0; a flag or bool
    // reads "true" as set, "" and "false" as clear, and stays as it was for
    // any other text.
    void getText(const std::wstring& key, std::wstring& text) const;
    void getTextList(const std::wstring& key, std::vector<std::wstring>& texts) const;
    void getInt(const std::wstring& key, int& value) const;
    void getId(const std::wstring& key, TQInt64& id) const;
    void getIdList(const std::wstring& key, std::vector<TQInt64>& ids) const;
    void getFlag(const std::wstring& key, bool& flag) const;
    void getBool(const std::wstring& key, bool& value) const;
    void getRouteList(const std::wstring& key, std::vector<GenericRoute>& routes) const;
    // The addresses as they stand, without the e-mail check.
    void getEmailRouteList(const std::wstring& key, std::vector<EmailRoute>& routes) const;
    // Reads the object from the key's first entry when that is a child.
    void getObject(const std::wstring& key, Serializable& object) const;
    // One attachment per child entry, each starting as an attachment whose
    // kind is not set; text entries are skipped.
    void getAttachmentList(const std::wstring& key, std::vector<Attachment>& attachments) const;

    // Marshalls the object into this archive when it is in store mode.
    void marshallIfStoring(Serializable& object);

    // The element of the type name with one line per leaf and the nested
    // archives' blocks, one tab per depth level, no declaration. Empty when
    // the archive has no type name or no entries.
    std::wstring toXml(int depth) const;

    // Load mode only: one leaf per child element of the node that has both
    // a name and a text (the text decoded once more by htmlEntityDecode).
    // Nested elements become one leaf with their whole text. "LocalId" is
    // not taken: the local identity of an object is this process's, never
    // the sender's.
    void loadFromDom(const boost::shared_ptr<DomNode>& node);

    // Replaces the rows of the object (its service id and type name) in the
    // local object store with this archive's leaves ("LocalId" excepted). A
    // deleted object's rows are only removed; an object kept in memory only
    // writes none; an object without a service id is not stored.
    void store(const TQInt64& id, const std::wstring& typeName) const;
    // Store mode: adds one leaf per stored row of the object.
    void retrieve(const TQInt64& id, const std::wstring& typeName);

    // One line per archive: "key: value, " for each entry, nested archives
    // in place, then a line end.
    void debugText(std::ostream& out) const;

private:
    const ArchiveValue* first(const std::wstring& key) const;
    void addText(const std::wstring& key, const std::wstring& text);

    bool storing_;
    std::wstring typeName_;
    Entries entries_;
};

} // namespace tesvara
