/*
 * Turns a configuration document into filters, and picks the sampling entries that apply to a feed
 * address. parse rebuilds everything from scratch under two budgets, the number of elements and
 * the total size of the compiled expressions; serialize writes the kept state under the names
 * parse reads. decideSampling walks the filters in order and sets random draws against their
 * percents. The chosen entries are plain pointers into filters_, so whatever empties that list
 * must also reset them.
 */
#include "stats/EmConfig.h"

#include "core/utils/DomNode.h"
#include "core/utils/HtmlText.h"
#include "core/utils/PlatformServices.h"
#include "core/utils/TextUtils.h"
#include "core/utils/XmlWriter.h"
#include "core/utils/logging/LogStatement.h"

#include <boost/lexical_cast.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <locale>
#include <map>
#include <random>
#include <sstream>

namespace tesvara {

namespace {

// The whole text as a number; anything else leaves the value as it was.
template <class Number>
void readNumber(const boost::shared_ptr<DomNode>& element, const wchar_t* name, Number& value)
{
    try {
        // A failed cast throws before the assignment, so "12.5" read into an int leaves it at its
        // default of 0.
        value = boost::lexical_cast<Number>(element->getAttribute(name));
    } catch (const boost::bad_lexical_cast&) {
    }
}

bool readSwitch(const boost::shared_ptr<DomNode>& element, const wchar_t* name)
{
    // Anything but "true", in whatever letter case, means off, "1" and "yes" included.
    return equalsIgnoreCase(element->getAttribute(name), L"true");
}

// The first entry of the walk whose running sum of percents passes the draw.
template <class Entry>
const Entry* choose(const std::vector<std::unique_ptr<Entry>>& entries, int draw)
{
    // With percents 10 and 20, a draw of 9 takes the first entry (9 < 10), draws of 10 to 29 take
    // the second (below 30), and 30 or more takes none. Once the sum reaches 100, later entries
    // are out of reach of draws 0..99.
    float sum = 0;
    for (const std::unique_ptr<Entry>& entry : entries) {
        sum += entry->percent;
        if (static_cast<float>(draw) < sum)
            return entry.get();
    }
    return nullptr;
}

// Digits enough to read back as the same float.
std::wstring numberText(float value)
{
    std::wostringstream text;
    // The stream starts with the global locale, which could write a decimal comma or group the
    // digits. Nine digits give 0.1f as 0.100000001.
    text.imbue(std::locale::classic());
    text.precision(std::numeric_limits<float>::max_digits10);
    text << value;
    return text.str();
}

std::wstring switchText(bool on)
{
    return on ? L"true" : L"false";
}

// Escaped for an attribute value or element text; tabs and line breaks as
// references, so that the parser reads them back rather than spaces.
std::wstring escapeForXml(const std::wstring& text)
{
    std::wstring out;
    // The general escaping runs first; the other way round, the ampersand of each new reference
    // would itself be escaped.
    for (wchar_t c : xmlEscape(text)) {
        if (c == L'\t' || c == L'\n' || c == L'\r')
            out += L"&#" + std::to_wstring(static_cast<int>(c)) + L";";
        else
            out.push_back(c);
    }
    return out;
}

} // namespace

struct EmConfig::Generator {
    std::mt19937 engine;
};

EmConfig* EmConfig::instance()
{
    static EmConfig* config = new EmConfig;
    return config;
}

EmConfig::EmConfig() : generator_(new Generator)
{
    // One seed for the process: draws of the same second differ.
    generator_->engine.seed(static_cast<uint32_t>(static_cast<int64_t>(std::trunc(currentTimeSeconds()))));
}

// Defined here, where Generator is a complete type: the unique_ptr could not delete it from the
// header, which only declares it.
EmConfig::~EmConfig() {}

void EmConfig::clearFilters()
{
    filters_.clear();
    cookie_.clear();
    duration_ = 0;
    maxEvents_ = 0;
    maxDelay_ = 0;
    // The current entries are owned by filters_, so they go with it; nothing is sampled until the
    // next decideSampling.
    currentSampling_ = nullptr;
    currentEveryN_ = nullptr;
}

void EmConfig::parse(const boost::shared_ptr<DomNode>& root)
{
    clearFilters();
    if (!root)
        return;
    readNumber(root, L"duration", duration_);
    if (boost::shared_ptr<DomNode> cookie = root->firstChildByTag(L"cookie"))
        cookie_ = cookie->text();
    if (boost::shared_ptr<DomNode> buffering = root->firstChildByTag(L"logBufferingParams")) {
        readNumber(buffering, L"maxEvents", maxEvents_);
        readNumber(buffering, L"maxDelay", maxDelay_);
    }
    const std::vector<boost::shared_ptr<DomNode>> elements = root->getElementsByTagName(L"uriFilter");
    if (elements.size() > maxFilters) {
        TLOG_ERROR << "EmConfig: " << elements.size() << " uriFilters; those after the first " << maxFilters
                   << " dropped";
    }
    size_t programTotal = 0;
    // The index counts elements, not kept filters, so dropped ones use up maxFilters too.
    for (size_t i = 0; i < elements.size() && i < maxFilters; ++i) {
        const boost::shared_ptr<DomNode>& element = elements[i];
        const std::wstring regex = element->getAttribute(L"regex");
        UntrustedRegex expression;
        if (!expression.compile(regex)) {
            TLOG_ERROR << "EmConfig: uriFilter regex \"" << regex << "\" dropped: it does not compile or is too long";
            continue;
        }
        // programTotal never exceeds the maximum, so the unsigned subtraction cannot wrap. With
        // 9800 used, a program of 250 is dropped because 200 are left, yet a later one of 150
        // still fits.
        if (expression.programSize() > maxProgramTotal - programTotal) {
            TLOG_ERROR << "EmConfig: uriFilter regex \"" << regex
                       << "\" dropped: the filters together are too complex";
            continue;
        }
        programTotal += expression.programSize();
        std::unique_ptr<UriFilter> filter(new UriFilter(regex, expression));
        for (const boost::shared_ptr<DomNode>& item : element->getElementsByTagName(L"logSampling")) {
            std::unique_ptr<LogSampling> sampling(new LogSampling);
            readNumber(item, L"percent", sampling->percent);
            sampling->adEvents = readSwitch(item, L"adEvents");
            sampling->contentEvents = readSwitch(item, L"contentEvents");
            sampling->wallEvents = readSwitch(item, L"wallEvents");
            filter->logSamplings.push_back(std::move(sampling));
        }
        for (const boost::shared_ptr<DomNode>& item : element->getElementsByTagName(L"everyNColumns")) {
            std::unique_ptr<EveryNColumns> everyN(new EveryNColumns);
            readNumber(item, L"percent", everyN->percent);
            readNumber(item, L"n", everyN->n);
            filter->everyNColumns.push_back(std::move(everyN));
        }
        filters_.push_back(std::move(filter));
    }
}

// ConfigUpdater caches this text, so an element or attribute that parse learns to read must be
// written here as well, or it is lost when the cache is read back.
std::wstring EmConfig::serialize() const
{
    XmlWriter writer(true, 0);
    writer.writeDeclaration();
    writer.startElementWithAttributes("emConfig", {{L"duration", numberText(duration_)}});
    writer.writeCStringElement("cookie", toUtf8(escapeForXml(cookie_)).c_str());
    writer.writeEmptyElement("logBufferingParams",
                             {{L"maxEvents", std::to_wstring(maxEvents_)}, {L"maxDelay", numberText(maxDelay_)}});
    for (const std::unique_ptr<UriFilter>& filter : filters_) {
        writer.startElementWithAttributes("uriFilter", {{L"regex", escapeForXml(filter->regex())}});
        for (const std::unique_ptr<LogSampling>& sampling : filter->logSamplings)
            writer.writeEmptyElement("logSampling", {{L"percent", numberText(sampling->percent)},
                                                     {L"adEvents", switchText(sampling->adEvents)},
                                                     {L"contentEvents", switchText(sampling->contentEvents)},
                                                     {L"wallEvents", switchText(sampling->wallEvents)}});
        for (const std::unique_ptr<EveryNColumns>& everyN : filter->everyNColumns)
            writer.writeEmptyElement("everyNColumns",
                                     {{L"percent", numberText(everyN->percent)}, {L"n", std::to_wstring(everyN->n)}});
        writer.endElement();
    }
    writer.endElement();
    return writer.getWideString();
}

void EmConfig::clearSampling()
{
    currentSampling_ = nullptr;
    currentEveryN_ = nullptr;
}

void EmConfig::decideSampling(const std::wstring& feedUrl)
{
    clearSampling();
    for (const std::unique_ptr<UriFilter>& filter : filters_) {
        // An outcome other than Matched, whatever its reason, counts as no match and uses no draw.
        if (filter->match(feedUrl) != UntrustedRegex::Matched)
            continue;
        // A later filter replaces an earlier choice only where it finds one.
        if (const LogSampling* sampling = choose(filter->logSamplings, draw()))
            currentSampling_ = sampling;
        // A fresh draw, so that the every-n choice does not follow from the sampling choice of the
        // same filter.
        if (const EveryNColumns* everyN = choose(filter->everyNColumns, draw()))
            currentEveryN_ = everyN;
    }
}

int EmConfig::draw()
{
    if (drawForTesting_)
        return drawForTesting_();
    // The remainder is 0..99, so an entry of 100 percent is passed by no draw.
    return static_cast<int>(generator_->engine() % 100);
}

void EmConfig::seedForTesting(unsigned seed)
{
    // The same seed repeats the same draws, except while setDrawsForTesting supplies them.
    generator_->engine.seed(seed);
}

void EmConfig::setDrawsForTesting(const boost::function<int()>& draw)
{
    // An empty function gives the draws back to the generator, as draw() tests the hook before
    // calling it.
    drawForTesting_ = draw;
}

void EmConfig::dump() const
{
    std::printf("\n:::::::::: Emberlin Config ::::::::::\n");
    // The strings made by toUtf8 live until the printf call ends, so their c_str() pointers hold
    // for it.
    std::printf("duration = %lf, cookie = %s, maxEvents_ = %d, maxDelay = %lf\n", static_cast<double>(duration_),
                toUtf8(cookie_).c_str(), maxEvents_, static_cast<double>(maxDelay_));
    for (const std::unique_ptr<UriFilter>& filter : filters_) {
        std::printf("\t regex: %s\n", toUtf8(filter->regex()).c_str());
        for (const std::unique_ptr<LogSampling>& s : filter->logSamplings)
            std::printf("\t\t log Sampling: percent = %lf, adEvents = %d, content = %d, wall = %d\n",
                        static_cast<double>(s->percent), s->adEvents ? 1 : 0, s->contentEvents ? 1 : 0,
                        s->wallEvents ? 1 : 0);
        for (const std::unique_ptr<EveryNColumns>& e : filter->everyNColumns)
            std::printf("\t\t every N: percent = %lf, n = %d\n", static_cast<double>(e->percent), e->n);
    }
    std::printf("\n::::::::::                 ::::::::::\n");
}

} // namespace tesvara
