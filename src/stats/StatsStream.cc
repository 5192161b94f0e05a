/*
 * Turns what the user does on the wall into small XML elements and buffers them for one upload. A
 * log method first notes the call for tests, then asks the current sampling entry whether this
 * class of event is wanted, and only then stamps and appends an element. Items are referred to by
 * ids from a map that logShow fills; most later events look their item up there and are dropped if
 * it is unknown. serialize() wraps the buffer in a document, and clear() then ends the batch, ids
 * included.
 */
#include "stats/StatsStream.h"

#include "core/utils/PlatformServices.h"
#include "core/utils/TextUtils.h"
#include "core/utils/XmlWriter.h"
#include "stats/EmConfig.h"

#include <cmath>

namespace tesvara {

StatsStream* StatsStream::instance()
{
    static StatsStream* stream = new StatsStream;
    return stream;
}

std::wstring StatsStream::timestamp()
{
    // Fractions are cut off, not rounded: 12.3456 s gives "12345". 64 bits are needed, as
    // milliseconds since 1970 don't fit in 32.
    return std::to_wstring(static_cast<int64_t>(std::trunc(currentTimeSeconds() * 1000)));
}

std::wstring StatsStream::mediaTypeName(const std::wstring& mimeType)
{
    if (containsIgnoreCase(mimeType, L"shockwave-flash"))
        return L"FLASH";
    if (containsIgnoreCase(mimeType, L"video"))
        return L"VIDEO";
    if (containsIgnoreCase(mimeType, L"image") || containsIgnoreCase(mimeType, L"img"))
        return L"IMAGE";
    return L"UNKNOWN";
}

int StatsStream::idFor(const std::wstring& key, bool* isNew)
{
    auto found = ids_.find(key);
    // Must be settled before the insertion below, after which the key would count as known.
    if (isNew)
        *isNew = found == ids_.end();
    if (found != ids_.end())
        return found->second;
    // Ids run 0, 1, 2 and so on in order of first sight within a batch.
    const int id = nextId_++;
    ids_[key] = id;
    return id;
}

std::wstring StatsStream::idString(const std::wstring& key, bool* isNew)
{
    return std::to_wstring(idFor(key, isNew));
}

bool StatsStream::setKind(const std::wstring& key, int kind)
{
    auto found = ids_.find(key);
    if (found == ids_.end())
        return false;
    // Kinds are filed under the id, not the key, so ids_ and kinds_ have to be cleared together: a
    // reused id would otherwise inherit an old kind.
    kinds_[found->second] = kind;
    return true;
}

int StatsStream::kindOf(const std::wstring& key) const
{
    auto found = ids_.find(key);
    if (found == ids_.end())
        return KindNone;
    auto kind = kinds_.find(found->second);
    return kind == kinds_.end() ? KindNone : kind->second;
}

void StatsStream::append(const std::wstring& event)
{
    // Only the first event of a batch sets the time; later ones leave it, so bufferedAge()
    // measures the longest wait.
    if (events_.empty())
        oldestEventTime_ = currentTimeSeconds();
    events_.push_back(event);
}

double StatsStream::bufferedAge() const
{
    // The empty case needs its own answer, as oldestEventTime_ is -1 after clear() and the
    // difference would look like a huge age.
    return events_.empty() ? 0 : currentTimeSeconds() - oldestEventTime_;
}

// Starts a new batch. With the ids gone, an item still on the wall is unknown until its next
// logShow, which defines it again. The wall modes and the recorded test calls stay.
void StatsStream::clear()
{
    oldestEventTime_ = -1;
    nextId_ = 0;
    ids_.clear();
    kinds_.clear();
    events_.clear();
}

void StatsStream::setModes(const std::wstring& startWallMode, const std::wstring& endWallMode)
{
    startWallMode_ = startWallMode;
    endWallMode_ = endWallMode;
}

void StatsStream::appendElement(const char* name, Attributes attributes)
{
    // The map is this method's own copy, so the stamp doesn't reach the caller's. A "t" passed in
    // would be overwritten.
    attributes[L"t"] = timestamp();
    XmlWriter writer(true, 0);
    writer.writeEmptyElement(name, attributes);
    append(writer.getWideString());
}

void StatsStream::logStartWall(const std::wstring& feedUri)
{
    recordCall(L"startWall " + feedUri);
    const EmConfig::LogSampling* sampling = EmConfig::instance()->currentSampling();
    if (sampling && sampling->wallEvents)
        appendElement("startWall", {{L"feedUri", feedUri}, {L"mode", startWallMode_}});
}

void StatsStream::logEndWall()
{
    recordCall(L"endWall");
    const EmConfig::LogSampling* sampling = EmConfig::instance()->currentSampling();
    if (sampling && sampling->wallEvents)
        appendElement("endWall", {{L"mode", endWallMode_}});
}

void StatsStream::logShow(const std::wstring& key, int row, int column, const std::wstring& mimeType,
                          const std::wstring& linkUri, bool isAd)
{
    recordCall(L"show " + key + L" " + std::to_wstring(row) + L" " + std::to_wstring(column));
    const EmConfig::LogSampling* sampling = EmConfig::instance()->currentSampling();
    // Returning before an id is given keeps an unsampled item unknown, so that its mouse and
    // select events are dropped as well.
    if (!sampling || !(isAd ? sampling->adEvents : sampling->contentEvents))
        return;
    bool isNew = false;
    const std::wstring id = idString(key, &isNew);
    // The first show of a key writes two elements, say "wallContent" with id 0 and then "show"
    // with idref 0. A second show in the same batch writes only the "show".
    if (isNew) {
        appendElement(isAd ? "wallAd" : "wallContent",
                      {{L"col", std::to_wstring(column)},
                       {L"id", id},
                       {L"linkUri", linkUri},
                       {L"row", std::to_wstring(row)},
                       {L"type", mediaTypeName(mimeType)}});
        // Has to follow idString(), because setKind() refuses a key without id.
        setKind(key, isAd ? KindAd : KindContent);
    }
    appendElement("show", {{L"idref", id}});
}

void StatsStream::logHide(const std::wstring& key)
{
    recordCall(L"hide " + key);
    const EmConfig::LogSampling* sampling = EmConfig::instance()->currentSampling();
    if (!sampling || !(kindOf(key) == KindAd ? sampling->adEvents : sampling->contentEvents))
        return;
    appendElement("hide", {{L"idref", idString(key)}});
}

// Looks the key up without giving it an id, so an event can't refer to an item that has no
// definition. A key whose kind was never set is dropped too.
void StatsStream::logByKind(const char* name, const std::wstring& key, Attributes attributes)
{
    const EmConfig::LogSampling* sampling = EmConfig::instance()->currentSampling();
    auto found = ids_.find(key);
    if (!sampling || found == ids_.end())
        return;
    const int kind = kindOf(key);
    if ((kind == KindContent && sampling->contentEvents) || (kind == KindAd && sampling->adEvents)) {
        attributes[L"idref"] = std::to_wstring(found->second);
        appendElement(name, attributes);
    }
}

void StatsStream::logMouseIn(const std::wstring& key)
{
    recordCall(L"mouseIn " + key);
    logByKind("mouseIn", key);
}

void StatsStream::logMouseOut(const std::wstring& key)
{
    recordCall(L"mouseOut " + key);
    logByKind("mouseOut", key);
}

void StatsStream::logSelect(const std::wstring& key, const std::wstring& mode)
{
    recordCall(L"select " + key + L" " + mode);
    logByKind("select", key, {{L"mode", mode}});
}

void StatsStream::logDeselect(const std::wstring& key)
{
    recordCall(L"deselect " + key);
    logByKind("deselect", key);
}

void StatsStream::logFullScreen(const std::wstring& key)
{
    recordCall(L"fullScreen " + key);
    logByKind("fullScreen", key);
}

void StatsStream::logReturnToWall(const std::wstring& key)
{
    recordCall(L"returnToWall " + key);
    logByKind("returnToWall", key);
}

void StatsStream::logFollowLink(const std::wstring& key)
{
    recordCall(L"followLink " + key);
    logByKind("followLink", key);
}

void StatsStream::logValue(const std::wstring& key, const std::wstring& hash)
{
    recordCall(L"imageHash " + key + L" " + hash);
    logByKind("imageHash", key, {{L"value", hash}});
}

std::wstring StatsStream::serialize() const
{
    XmlWriter writer(true, 0);
    writer.writeDeclaration();
    // This stamp is the time of serializing; the events carry their own. The buffer is left as it
    // is, and emptying it is up to the caller.
    writer.startElementWithAttributes("userActivity", {{L"t", timestamp()}});
    writer.writeElementW(L"cookie", EmConfig::instance()->cookie());
    for (const std::wstring& event : events_)
        writer.writeText(event);
    writer.endElement();
    return writer.getWideString();
}

void StatsStream::recordCallsForTesting(bool on)
{
    recordingCalls_ = on;
    // Switching off also drops the recorded lines, so they must be read before that.
    calls_.clear();
}

void StatsStream::recordCall(const std::wstring& line)
{
    if (recordingCalls_)
        calls_.push_back(line);
}

} // namespace tesvara
