// Stats: the stored form of the counters.
#include "stats/Stats.h"

#include "core/utils/Base64.h"
#include "core/utils/Storage.h"
#include "core/utils/TextUtils.h"
#include "core/utils/ZipStream.h"

#include <algorithm>
#include <iomanip>
#include <iterator>
#include <locale>
#include <sstream>

namespace tesvara {

namespace {

// "#" pads the stored Base64: "=" separates the keys from the values inside.
const char storedPad = '#';

// A new stream takes the global locale, which may group digits or write a decimal comma. The
// classic locale keeps 1234.5 as it is, which matters because commas separate values in the stored
// text.
std::ostringstream& classic(std::ostringstream& stream)
{
    stream.imbue(std::locale::classic());
    return stream;
}

// Writes for example "&numLaunches=" and leaves the value to the caller. Nothing is escaped, so a
// key must not contain "&" or "=".
void beginPair(std::ostringstream& out, const char* key, bool ampersand)
{
    classic(out);
    if (ampersand)
        out << '&';
    out << key << '=';
}

// The value with every "," a blank, read from its start.
class ValueReader {
public:
    explicit ValueReader(std::string text)
    {
        // The extraction operators skip blanks, so separators need no handling of their own:
        // "[1,2]" becomes "[1 2]", and "],[" is passed with two skipCharacter calls.
        std::replace(text.begin(), text.end(), ',', ' ');
        stream_.imbue(std::locale::classic());
        stream_.str(text);
    }
    // One bracket (or any other character); only the numbers are checked.
    void skipCharacter()
    {
        char c;
        stream_ >> c;
    }
    // Reads a wide signed number and keeps its low 32 bits, so a negative value is accepted: -1
    // becomes 4294967295. When no number can be read, value is left unchanged.
    bool readUnsigned(uint32_t& value)
    {
        long long number = 0;
        if (!(stream_ >> number))
            return false;
        value = static_cast<uint32_t>(number);
        return true;
    }
    bool readDouble(double& value) { return static_cast<bool>(stream_ >> value); }

private:
    // Holds the position and the error state: after one failed read the later ones fail too.
    std::istringstream stream_;
};

// The minimum must be at least the bracket depth, because it is tested first and keeps size minus
// depth from going below 0. An empty text, which is what a missing key yields, fails here.
bool isBracketed(const std::string& text, size_t minimum, const char* open, const char* close)
{
    const size_t depth = std::char_traits<char>::length(open);
    return text.size() >= minimum && text.compare(0, depth, open) == 0 &&
           text.compare(text.size() - depth, depth, close) == 0;
}

// Walks a cube's entries (role types 1..3, content types 1..5, content
// sources 1..32) between their brackets.
template <class ReadEntry>
bool readCube(const std::string& text, ReadEntry readEntry)
{
    // Seven is three opening brackets, three closing ones and at least one character between them.
    if (!isBracketed(text, 7, "[[[", "]]]"))
        return false;
    ValueReader reader(text);
    bool complete = true;
    reader.skipCharacter();
    for (int r = 1; r < Stats::RoleTypes; ++r) {
        reader.skipCharacter();
        for (int t = 1; t < Stats::ContentTypes; ++t) {
            reader.skipCharacter();
            // The read stands left of &&, so it runs for each of the 3 x 5 x 32 = 480 entries, and
            // one failure is enough to make the result false.
            for (int s = 1; s < Stats::ContentSources; ++s)
                complete = readEntry(reader, r, t, s) && complete;
            reader.skipCharacter();
        }
        reader.skipCharacter();
    }
    reader.skipCharacter();
    return complete;
}

// Writes the nesting that readCube walks, so the two must change together. Index 0 of each
// dimension is not written. A comma goes before every element but the first of its level.
template <class WriteEntry>
void writeCube(std::ostringstream& out, WriteEntry writeEntry)
{
    out << '[';
    for (int r = 1; r < Stats::RoleTypes; ++r) {
        out << (r > 1 ? ",[" : "[");
        for (int t = 1; t < Stats::ContentTypes; ++t) {
            out << (t > 1 ? ",[" : "[");
            for (int s = 1; s < Stats::ContentSources; ++s) {
                if (s > 1)
                    out << ',';
                writeEntry(out, r, t, s);
            }
            out << ']';
        }
        out << ']';
    }
    out << ']';
}

// lastIndex is inclusive and slot 0 is left out: the values 9, 3, 0, 5 with lastIndex 3 give
// "[3,0,5]" after the key. The table must hold lastIndex + 1 values.
template <class Value>
std::string formatList(const char* key, const Value* values, int lastIndex, bool ampersand)
{
    std::ostringstream out;
    beginPair(out, key, ampersand);
    out << '[';
    for (int i = 1; i <= lastIndex; ++i) {
        if (i > 1)
            out << ',';
        out << values[i];
    }
    out << ']';
    return out.str();
}

// Fills slots 1 to lastIndex and leaves slot 0 alone. It stops at the first number it cannot read,
// with the earlier slots already overwritten: "[1,2]" with lastIndex 3 sets two slots, meets the
// bracket and returns false.
template <class Value, class Read>
bool parseList(const std::string& text, Value* values, int lastIndex, Read read)
{
    if (!isBracketed(text, 3, "[", "]"))
        return false;
    ValueReader reader(text);
    reader.skipCharacter();
    for (int i = 1; i <= lastIndex; ++i)
        if (!read(reader, values[i]))
            return false;
    reader.skipCharacter();
    return true;
}

} // namespace

std::string Stats::formatInt(const char* key, int64_t value, bool ampersand)
{
    std::ostringstream out;
    beginPair(out, key, ampersand);
    out << value;
    return out.str();
}

std::string Stats::formatDouble(const char* key, double value, bool ampersand)
{
    std::ostringstream out;
    beginPair(out, key, ampersand);
    // The default format keeps six significant digits and would turn 1234567890.5 into
    // 1.23457e+09; fixed notation writes 1234567890.500000.
    out << std::fixed << std::setprecision(6) << value;
    return out.str();
}

std::string Stats::formatIntArray(const char* key, const uint32_t* values, int lastIndex, bool ampersand)
{
    return formatList(key, values, lastIndex, ampersand);
}

std::string Stats::formatDoubleArray(const char* key, const double* values, int lastIndex, bool ampersand)
{
    return formatList(key, values, lastIndex, ampersand);
}

std::string Stats::formatIntCube(const char* key, const CountCube& values, bool ampersand)
{
    std::ostringstream out;
    beginPair(out, key, ampersand);
    writeCube(out, [&values](std::ostringstream& o, int r, int t, int s) { o << values[r][t][s]; });
    return out.str();
}

std::string Stats::formatAverageCube(const char* key, const AverageCube& values, bool ampersand)
{
    std::ostringstream out;
    beginPair(out, key, ampersand);
    writeCube(out, [&values](std::ostringstream& o, int r, int t, int s) {
        // Two numbers per entry, count before mean: 3 samples with mean 2.5 give "3,2.5".
        // parseAverageCube reads them in the same order.
        o << values[r][t][s].count() << ',' << values[r][t][s].mean();
    });
    return out.str();
}

bool Stats::parseInt(const std::string& text, uint32_t& value)
{
    return ValueReader(text).readUnsigned(value);
}

// Goes through the unsigned overload, so a negative value wraps there and the cast brings it back.
// A failed read leaves value as it was.
bool Stats::parseInt(const std::string& text, int& value)
{
    uint32_t number = 0;
    if (!parseInt(text, number))
        return false;
    value = static_cast<int>(number);
    return true;
}

bool Stats::parseDouble(const std::string& text, double& value)
{
    return ValueReader(text).readDouble(value);
}

bool Stats::parseIntArray(const std::string& text, uint32_t* values, int lastIndex)
{
    return parseList(text, values, lastIndex,
                     [](ValueReader& reader, uint32_t& value) { return reader.readUnsigned(value); });
}

bool Stats::parseDoubleArray(const std::string& text, double* values, int lastIndex)
{
    return parseList(text, values, lastIndex,
                     [](ValueReader& reader, double& value) { return reader.readDouble(value); });
}

bool Stats::parseIntCube(const std::string& text, CountCube& values)
{
    return readCube(text, [&values](ValueReader& reader, int r, int t, int s) {
        return reader.readUnsigned(values[r][t][s]);
    });
}

bool Stats::parseAverageCube(const std::string& text, AverageCube& values)
{
    return readCube(text, [&values](ValueReader& reader, int r, int t, int s) {
        double count = 0, mean = 0;
        // Both numbers must be read before the entry is set, so a failure never leaves a new count
        // with an old mean.
        if (!reader.readDouble(count) || !reader.readDouble(mean))
            return false;
        values[r][t][s].set(mean, count);
        return true;
    });
}

bool Stats::parseStoredCounters(const std::string& text, std::map<std::string, std::string>& pairs)
{
    size_t start = 0;
    for (;;) {
        // Without a further "&", find gives npos, and min turns that into the end of the text. For
        // "a=1&b=2" the pieces end at 3 and 7, and the second ends the loop.
        const size_t end = std::min(text.find('&', start), text.size());
        const std::string piece = text.substr(start, end - start);
        const size_t equals = piece.find('=');
        if (equals == std::string::npos)
            return false;
        // Split at the first "=", so a value may contain more of them. A repeated key keeps its
        // last value.
        pairs[piece.substr(0, equals)] = piece.substr(equals + 1);
        if (end == text.size())
            return true;
        start = end + 1;
    }
}

// The keys and the last indices must match those in loadCounters. A change of layout needs a new
// StoredVersion, so that text in the old form is rejected and not misread.
std::string Stats::storedCountersText() const
{
    std::string text;
    // The six cubes of 480 entries each make up most of the text; reserving saves repeated growth
    // while appending.
    text.reserve(16384);
    text += formatInt("storedStatsVersion", StoredVersion, false);
    text += formatInt("swRendererStatus", softwareRendererStatus_, true);
    text += formatInt("numLaunches", numLaunches_, true);
    text += formatDouble("statPeriodStartTime", periodStart_, true);
    text += formatDouble("totalTesvaraTime", totalViewerTime_, true);
    text += formatInt("numModeTransitions", numModeTransitions_, true);
    text += formatInt("numAdThumbClicks", numAdThumbClicks_, true);
    text += formatInt("numShareFeedbackClicks", numShareFeedbackClicks_, true);
    text += formatInt("numEnableClicks", numEnableClicks_, true);
    text += formatInt("numShareTesvaraClicks", numShareTesvaraClicks_, true);
    text += formatIntArray("searchesByType", searchesByType_, 10, true);
    text += formatIntArray("exitsByMethod", exitsByMethod_, 8, true);
    text += formatIntArray("contentChangesByMethod", contentChangesByMethod_, 8, true);
    text += formatIntArray("viewsByMode", viewsByMode_, 3, true);
    text += formatDoubleArray("timesByMode", timesByMode_, 3, true);
    text += formatIntArray("wallActionsByMethod", wallActionsByMethod_, 14, true);
    text += formatIntArray("modeTransitionsByMethod", modeTransitionsByMethod_, 5, true);
    text += formatIntArray("launchMethods", launchesByMethod_, 4, true);
    text += formatIntCube("slideViewsByType", slideViews_, true);
    text += formatAverageCube("avgSlideTimeByType", averageSlideTime_, true);
    text += formatAverageCube("avgLoadTimeByType", averageLoadTime_, true);
    text += formatIntCube("failedLoadsByType", failedLoads_, true);
    text += formatIntCube("selectedWallViewsByType", selectedWallViews_, true);
    text += formatIntCube("wallViewsByType", wallViews_, true);
    return text;
}

std::string Stats::gzipWithoutTrailer(const std::string& text)
{
    std::ostringstream target;
    // Negative window bits make zlib produce raw deflate data without its own header and checksum;
    // 9 is its strongest compression level.
    zip_ostream zip(target, true, 9, Z_DEFAULT_STRATEGY, -MAX_WBITS, 8, 4096);
    zip.write(text.data(), static_cast<std::streamsize>(text.size()));
    zip.flush();
    zip.finish();
    // Taken before the writer appends its trailer on destruction.
    return target.str();
}

void Stats::saveCounters()
{
    // The compressed bytes are binary; Base64 makes them plain ASCII, which passes through the
    // wide-string conversion unchanged. loadCounters undoes these steps in reverse order and needs
    // the same pad character.
    const std::string value = base64Encode(gzipWithoutTrailer(storedCountersText()), storedPad);
    Storage::getInstance()->setValue(L"Stats", L"Overview", L"UpdateInfo", fromUtf8(value));
}

// Returns false when there is no stored value, when it does not inflate, when the version differs
// or when any counter read here is missing or unreadable. In the last case the readable counters
// have already been overwritten, so the caller must reset the object, as the constructor does.
bool Stats::loadCounters()
{
    std::wstring stored;
    if (!Storage::getInstance()->getValue(L"Stats", L"Overview", L"UpdateInfo", stored))
        return false;
    std::istringstream compressed(base64Decode(toUtf8(stored), storedPad));
    zip_istream zip(compressed);
    // The extra parentheses keep this from being parsed as a function declaration. Buffer
    // iterators copy every character, blanks included.
    const std::string text((std::istreambuf_iterator<char>(zip)), std::istreambuf_iterator<char>());
    // A value that does not inflate completely is not trusted in part.
    if (zip.bad() || !zip.deflateDataEnded())
        return false;

    std::map<std::string, std::string> pairs;
    // The result is not needed: a pair lost to a malformed piece is missing from the map, and its
    // parse below then fails.
    parseStoredCounters(text, pairs);
    // A missing key gives an empty text, which each of the parse functions used below rejects.
    const auto value = [&pairs](const char* key) {
        const auto found = pairs.find(key);
        return found == pairs.end() ? std::string() : found->second;
    };
    // Checked before any member is written, so another version leaves the counters untouched.
    uint32_t version = 0;
    if (!parseInt(value("storedStatsVersion"), version) || version != StoredVersion)
        return false;

    bool complete = true;
    // The parse has already run as the argument, so one bad counter does not stop the rest from
    // being read; it only makes the final result false.
    const auto read = [&complete](bool ok) { complete = ok && complete; };
    read(parseInt(value("swRendererStatus"), softwareRendererStatus_));
    read(parseInt(value("numLaunches"), numLaunches_));
    read(parseDouble(value("statPeriodStartTime"), periodStart_));
    read(parseDouble(value("totalTesvaraTime"), totalViewerTime_));
    read(parseInt(value("numModeTransitions"), numModeTransitions_));
    read(parseInt(value("numAdThumbClicks"), numAdThumbClicks_));
    read(parseInt(value("numShareFeedbackClicks"), numShareFeedbackClicks_));
    read(parseInt(value("numEnableClicks"), numEnableClicks_));
    read(parseInt(value("numShareTesvaraClicks"), numShareTesvaraClicks_));
    read(parseIntArray(value("searchesByType"), searchesByType_, 10));
    read(parseIntArray(value("exitsByMethod"), exitsByMethod_, 8));
    read(parseIntArray(value("contentChangesByMethod"), contentChangesByMethod_, 8));
    read(parseIntArray(value("viewsByMode"), viewsByMode_, 3));
    read(parseDoubleArray(value("timesByMode"), timesByMode_, 3));
    read(parseIntArray(value("wallActionsByMethod"), wallActionsByMethod_, 14));
    read(parseIntArray(value("modeTransitionsByMethod"), modeTransitionsByMethod_, 5));
    // Launches by method start from 0 in every process.
    read(parseIntCube(value("slideViewsByType"), slideViews_));
    read(parseAverageCube(value("avgSlideTimeByType"), averageSlideTime_));
    read(parseAverageCube(value("avgLoadTimeByType"), averageLoadTime_));
    read(parseIntCube(value("failedLoadsByType"), failedLoads_));
    read(parseIntCube(value("selectedWallViewsByType"), selectedWallViews_));
    read(parseIntCube(value("wallViewsByType"), wallViews_));
    return complete;
}

} // namespace tesvara
