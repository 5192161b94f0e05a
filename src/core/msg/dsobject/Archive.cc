/*
 * Holds an object's fields as keyed texts and nested archives, and carries them between objects,
 * XML, DOM nodes and database rows. Objects fill it through the put methods and read themselves
 * back through the get methods; a list is simply several entries under one key. Empty texts are
 * not kept, and the single-value getters leave the caller's variable alone when a key is absent,
 * so defaults must be set before reading. The storing mode decides whether marshallIfStoring
 * writes and whether loadFromDom reads.
 */
#include "core/msg/dsobject/Archive.h"

#include "core/msg/contact/ContactRoute.h"
#include "core/msg/db/DsObjectDb.h"
#include "core/msg/dsobject/DsObjectStore.h"
#include "core/msg/dsobject/Serializable.h"
#include "core/msg/message/Attachment.h"
#include "core/utils/HtmlText.h"
#include "core/utils/XmlWriter.h"
#include "core/utils/logging/LogManager.h"
#include "core/utils/logging/LogStatement.h"
#include "core/utils/DomNode.h"

#include <boost/make_shared.hpp>

#include <sstream>

namespace tesvara {

namespace {

const wchar_t* const kTrue = L"true";
const wchar_t* const kFalse = L"false";

// The flag rule: "true" sets, "" and "false" clear, anything else keeps.
void readFlag(const std::wstring& text, bool& flag)
{
    if (text == kTrue)
        flag = true;
    else if (text.empty() || text == kFalse)
        flag = false;
}

bool firstTextIsTrue(const Archive& archive, const std::wstring& key)
{
    const Archive::Entries::const_iterator found = archive.entries().find(key);
    return found != archive.entries().end() && found->second.text() == kTrue;
}

} // namespace

ArchiveValue::ArchiveValue(const std::wstring& text) : isText_(true), text_(text) {}

ArchiveValue::ArchiveValue(const boost::shared_ptr<Archive>& child) : isText_(false), child_(child) {}

Archive::Archive(bool storing) : storing_(storing) {}

// Goes down through the nested archives, so the whole tree has one mode.
void Archive::setMode(bool storing)
{
    storing_ = storing;
    for (Entries::value_type& entry : entries_)
        if (!entry.second.isText())
            entry.second.child()->setMode(storing);
}

// Dropping empty texts here means that an empty field and an absent one look the same to a reader.
// The text lists lose their empty elements in the same way: "a", "", "b" is kept as two entries.
void Archive::addText(const std::wstring& key, const std::wstring& text)
{
    if (!text.empty())
        entries_.insert(Entries::value_type(key, ArchiveValue(text)));
}

const ArchiveValue* Archive::first(const std::wstring& key) const
{
    const Entries::const_iterator found = entries_.find(key);
    return found == entries_.end() ? nullptr : &found->second;
}

void Archive::putText(const std::wstring& key, const std::wstring& text)
{
    addText(key, text);
}

void Archive::putTextList(const std::wstring& key, const std::vector<std::wstring>& texts)
{
    for (const std::wstring& text : texts)
        putText(key, text);
}

void Archive::putInt(const std::wstring& key, int value)
{
    addText(key, TQInt<int>(value).toString());
}

void Archive::putId(const std::wstring& key, const TQInt64& id)
{
    addText(key, id.toString());
}

void Archive::putIdList(const std::wstring& key, const std::vector<TQInt64>& ids)
{
    for (const TQInt64& id : ids)
        putId(key, id);
}

// A false flag leaves no entry, so reading it back does not clear a variable that is already true.
// Where false has to overwrite, putBool is the one to use, as it writes "false".
void Archive::putFlag(const std::wstring& key, bool flag)
{
    if (flag)
        addText(key, kTrue);
}

void Archive::putBool(const std::wstring& key, bool value)
{
    addText(key, value ? kTrue : kFalse);
}

void Archive::putRoute(const std::wstring& key, const GenericRoute& route)
{
    addText(key, route.address());
}

void Archive::putRouteList(const std::wstring& key, const std::vector<GenericRoute>& routes)
{
    for (const GenericRoute& route : routes)
        putRoute(key, route);
}

// The object writes itself into a fresh archive in storing mode, which then becomes one entry
// here. That entry is added even when the object wrote nothing.
void Archive::putObject(const std::wstring& key, Serializable& object)
{
    const boost::shared_ptr<Archive> child = boost::make_shared<Archive>(true);
    object.marshall(*child);
    entries_.insert(Entries::value_type(key, ArchiveValue(child)));
}

void Archive::putObjectList(const std::wstring& key, std::vector<Attachment>& objects)
{
    for (Attachment& object : objects)
        putObject(key, object);
}

void Archive::getText(const std::wstring& key, std::wstring& text) const
{
    if (const ArchiveValue* value = first(key))
        text = value->text();
}

// Appends to the caller's vector without clearing it, as the other list getters do.
void Archive::getTextList(const std::wstring& key, std::vector<std::wstring>& texts) const
{
    const std::pair<Entries::const_iterator, Entries::const_iterator> range = entries_.equal_range(key);
    for (Entries::const_iterator it = range.first; it != range.second; ++it)
        texts.push_back(it->second.text());
}

void Archive::getInt(const std::wstring& key, int& value) const
{
    if (const ArchiveValue* entry = first(key)) {
        TQInt<int> number;
        number.setFromString(entry->text());
        value = number.value();
    }
}

void Archive::getId(const std::wstring& key, TQInt64& id) const
{
    if (const ArchiveValue* entry = first(key))
        id.setFromString(entry->text());
}

void Archive::getIdList(const std::wstring& key, std::vector<TQInt64>& ids) const
{
    const std::pair<Entries::const_iterator, Entries::const_iterator> range = entries_.equal_range(key);
    for (Entries::const_iterator it = range.first; it != range.second; ++it) {
        TQInt64 id;
        id.setFromString(it->second.text());
        // Added whatever setFromString made of the text, so the list has one id for each entry.
        ids.push_back(id);
    }
}

void Archive::getFlag(const std::wstring& key, bool& flag) const
{
    if (const ArchiveValue* entry = first(key))
        readFlag(entry->text(), flag);
}

void Archive::getBool(const std::wstring& key, bool& value) const
{
    getFlag(key, value);
}

void Archive::getRouteList(const std::wstring& key, std::vector<GenericRoute>& routes) const
{
    const std::pair<Entries::const_iterator, Entries::const_iterator> range = entries_.equal_range(key);
    for (Entries::const_iterator it = range.first; it != range.second; ++it)
        routes.push_back(GenericRoute(it->second.text()));
}

void Archive::getEmailRouteList(const std::wstring& key, std::vector<EmailRoute>& routes) const
{
    const std::pair<Entries::const_iterator, Entries::const_iterator> range = entries_.equal_range(key);
    for (Entries::const_iterator it = range.first; it != range.second; ++it)
        routes.push_back(EmailRoute::fromStoredAddress(it->second.text()));
}

void Archive::getObject(const std::wstring& key, Serializable& object) const
{
    const ArchiveValue* entry = first(key);
    // An entry that holds plain text has no child to read from, so the object is left as it was.
    if (entry && !entry->isText())
        object.unmarshall(*entry->child());
}

void Archive::getAttachmentList(const std::wstring& key, std::vector<Attachment>& attachments) const
{
    const std::pair<Entries::const_iterator, Entries::const_iterator> range = entries_.equal_range(key);
    for (Entries::const_iterator it = range.first; it != range.second; ++it) {
        // Plain texts under the same key are passed over; only nested archives become attachments.
        if (it->second.isText())
            continue;
        Attachment attachment;
        attachment.unmarshall(*it->second.child());
        attachments.push_back(attachment);
    }
}

void Archive::marshallIfStoring(Serializable& object)
{
    if (storing_)
        object.marshall(*this);
}

std::wstring Archive::toXml(int depth) const
{
    // Without a type name there is no element to write. The same test applies to nested archives,
    // so a child with no type name or no entries disappears from its parent's XML.
    if (typeName_.empty() || entries_.empty())
        return std::wstring();
    XmlWriter writer(true, depth);
    writer.startElementW(typeName_);
    for (const Entries::value_type& entry : entries_) {
        if (entry.second.isText())
            writer.writeElementW(entry.first, entry.second.text());
        else
            writer.writeText(entry.second.child()->toXml(depth + 1));
    }
    writer.endElement();
    return writer.getWideString();
}

// Takes the direct children of the node, with the tag name as key and the entity-decoded text as
// value. A storing archive is left untouched. LocalId is ignored here, just as store leaves it out
// of the rows.
void Archive::loadFromDom(const boost::shared_ptr<DomNode>& node)
{
    if (storing_ || !node)
        return;
    for (const boost::shared_ptr<DomNode>& child : node->children()) {
        const std::wstring key = child->tagName();
        if (key.empty() || key == L"LocalId")
            continue;
        addText(key, htmlEntityDecode(child->text()));
    }
}

// Replaces an object's rows. The caller must have begun a batch on the DsObjectDb, because rows
// are written only inside one, while the removal also works outside. With the entries Subject
// "Hi", LocalId "7" and one nested attachment, a single row is written, the one for Subject.
void Archive::store(const TQInt64& id, const std::wstring& typeName) const
{
    // Rows are found by service id: an object the service has not named
    // yet could never be told from another.
    if (id == 0)
        return;
    DsObjectDb* db = DsObjectDb::getInstance();
    // The old rows go first, before the checks below, so an object marked Deleted or MemOnly also
    // loses what an earlier store wrote.
    db->remove(id, typeName);
    if (firstTextIsTrue(*this, L"Deleted")) {
        TLOG_DEBUG << id.value() << " has been deleted";
        return;
    }
    if (firstTextIsTrue(*this, L"MemOnly"))
        return;
    for (const Entries::value_type& entry : entries_) {
        // Nested archives get no row, so they are absent when the object is retrieved.
        if (!entry.second.isText() || entry.first == L"LocalId")
            continue;
        DsObjectStore row(id, typeName, entry.first, entry.second.text());
        db->store(row);
    }
}

void Archive::retrieve(const TQInt64& id, const std::wstring& typeName)
{
    std::vector<DsObjectStore> rows;
    DsObjectDb::getInstance()->retrieve(id, typeName, rows);
    // Each row adds itself to the entries already here; nothing is cleared first, so start from an
    // empty archive to get just the stored fields.
    for (DsObjectStore& row : rows)
        row.marshall(*this);
    // The dump walks the whole tree, so it is built only when debug lines are logged.
    if (logLevelPasses(LogDebug)) {
        std::ostringstream text;
        debugText(text);
        TLOG_DEBUG << "Archive::retrieve: " << text.str();
    }
}

// The entries a = 1 and b = 2 print as "a: 1, b: 2, " and a line break. A nested archive ends its
// own text with a line break too, so the parent's next entry starts on a new line after the comma.
void Archive::debugText(std::ostream& out) const
{
    for (const Entries::value_type& entry : entries_) {
        out << entry.first << ": ";
        if (entry.second.isText())
            out << entry.second.text();
        else
            entry.second.child()->debugText(out);
        out << ", ";
    }
    out << '\n';
}

} // namespace tesvara
