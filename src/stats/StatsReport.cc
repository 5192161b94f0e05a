// Stats: the usage report and the welcome report.
#include "stats/Stats.h"

#include "core/utils/Base64.h"
#include "core/utils/HtmlText.h"
#include "core/utils/PlatformServices.h"
#include "core/utils/Storage.h"
#include "core/utils/TextUtils.h"
#include "core/utils/XmlWriter.h"

#include <cstdio>
#include <iostream>

namespace tesvara {

namespace {

// Both documents below carry this number, so changing it changes the welcome report and the usage
// report together.
const int statsVersion = 6;
const int buildTargetId = 3;
const int buildPlatformId = 2;
const char* const defaultPartnerId = "000000000001";
// Counted in UTF-8 bytes, as partnerId() compares it with std::string::size(). The default above
// has the same length, so the report carries 12 bytes whichever of the two is used.
const size_t partnerIdLength = 12;

// The OpenGL extensions the report tells about, by id 1..12.
const char* const glExtensionNames[] = {
    "GL_ARB_multitexture",
    "GL_ARB_multisample",
    "GL_ARB_texture_cube_map",
    "GL_ARB_shadow",
    "GL_ARB_vertex_buffer_object",
    "GL_ARB_texture_non_power_of_two",
    "GL_ARB_shading_language_100",
    "GL_ARB_texture_float",
    "GL_ARB_vertex_program",
    "GL_ARB_fragment_program",
    "GL_EXT_geometry_shader4",
    "GL_EXT_framebuffer_object",
};
// An extension's id is its position in the array plus one: id 1 is "GL_ARB_multitexture" and id 12
// is "GL_EXT_framebuffer_object". New names belong at the end, since an insertion would shift the
// ids after it. The count follows the array by itself.
const int glExtensionCount = sizeof glExtensionNames / sizeof glExtensionNames[0];

// One group of (id, count) children for the counters that are not 0.
void writeCountGroup(XmlWriter& writer, const char* group, const char* child, const char* idName,
                     const char* countName, const uint32_t* counts, int lastIndex)
{
    // The group element is written even if no counter is set, so a group without children means
    // that nothing was counted.
    writer.startElement(group);
    // Slot 0 is not reported, and lastIndex is inclusive: the array needs lastIndex + 1 entries.
    // With 4, the slots 1, 2, 3 and 4 are read.
    for (int i = 1; i <= lastIndex; ++i) {
        if (counts[i] == 0)
            continue;
        writer.startElement(child);
        // Since zero counters are skipped, a child's position says nothing about its id, and the
        // id has to be written out. Counts {0, 5, 0, 2} with lastIndex 3 give two children, id 1
        // with 5 and id 3 with 2.
        writer.writeIntElement(idName, i);
        writer.writeIntElement(countName, static_cast<int32_t>(counts[i]));
        writer.endElement();
    }
    writer.endElement();
}

} // namespace

// Prefers the stored id and falls back to the default when there is none, when it can't be
// converted to UTF-8, or when the result is not exactly 12 bytes long. A stored id of 11
// characters is thus ignored, not padded.
std::string Stats::partnerId()
{
    std::wstring stored;
    if (Storage::getInstance()->getValue(L"Prefs", L"DownloadPartner", L"dlpId", stored)) {
        std::string id;
        if (wideToUtf8(stored, id) && id.size() == partnerIdLength)
            return id;
    }
    return defaultPartnerId;
}

// WelcomeUpdater passes 2 as installTypeId when no version was stored before, and 3 when another
// version was. The result is true on every path, so callers may ignore it.
bool Stats::writeWelcomeXml(int installTypeId, std::string& out)
{
    XmlWriter writer(true, 0);
    writer.writeDeclaration();
    writer.startElement("tesvaraWelcome");
    writer.writeIntElement("statsVersion", statsVersion);
    writer.writeStringElement("userUUID", toUtf8(Storage::getInstance()->getInstanceId()));
    writer.writeIntElement("installTypeID", installTypeId);
    writer.writeIntElement("downloadSiteID", downloadSiteId());
    writer.writeIntElement("buildTargetID", buildTargetId);
    writer.writeIntElement("buildPlatformID", buildPlatformId);
    writer.writeCStringElement("buildVersion", Stats::buildVersion);
    writer.endElement();
    writer.getString(out);
    return true;
}

// Only reads the counters. They are reset by StatsUpdater once the server has acknowledged the
// report, so a failed upload loses nothing and the next report covers the longer period.
bool Stats::writeReportXml(std::string& out)
{
    const double now = currentTimeSeconds();
    XmlWriter writer(true, 0);
    writer.writeDeclaration();
    writer.startElement("tesvaraStats");
    writer.writeIntElement("statsVersion", statsVersion);
    writer.writeStringElement("userUUID", toUtf8(Storage::getInstance()->getInstanceId()));
    writer.writeIntElement("buildTargetID", buildTargetId);
    writer.writeIntElement("buildPlatformID", buildPlatformId);
    writer.writeCStringElement("buildVersion", Stats::buildVersion);
    writer.writeIntElement("numLaunches", static_cast<int32_t>(numLaunches_));
    // Length of the period in seconds, up to the moment of writing. It is not fixed to a day: a
    // period begun at 1000 and reported at 91000 gives 90000.
    writer.writeDoubleElement("statDuration", now - periodStart_);
    writer.writeDoubleElement("tesvaraTime", totalViewerTime_);
    writer.writeIntElement("numAdThumbClicks", static_cast<int32_t>(numAdThumbClicks_));
    writer.writeIntElement("numShareFeedbackClicks", static_cast<int32_t>(numShareFeedbackClicks_));
    writer.writeIntElement("numEnableClicks", static_cast<int32_t>(numEnableClicks_));
    writer.writeIntElement("numShareTesvaraClicks", static_cast<int32_t>(numShareTesvaraClicks_));
    writer.writeIntElement("numModeTransitions", static_cast<int32_t>(numModeTransitions_));
    writer.writeIntElement("downloadSiteID", downloadSiteId());
    writer.writeIntElement("usingSwRendererStatusID", softwareRendererStatus_);
    writer.writeStringElement("partnerID", partnerId());
    // The groups become children of "tesvaraStats", so this must run before its endElement().
    writeReportGroups(writer);
    writer.endElement();
    writer.getString(out);
    return true;
}

// Expects the writer to have the root element open, and closes each element it starts. The last
// number of each writeCountGroup call is the highest id reported. A counter array that grows needs
// its number raised here too, or the new ids are left out.
void Stats::writeReportGroups(XmlWriter& writer)
{
    writeCountGroup(writer, "LaunchesByMethod", "launchByMethod", "launchMethodID", "numLaunches",
                    launchesByMethod_, 4);
    writeCountGroup(writer, "SearchesByType", "searchByType", "searchTypeID", "numSearches",
                    searchesByType_, 10);
    writeCountGroup(writer, "ExitsByMethod", "exitByMethod", "exitMethodID", "numExits",
                    exitsByMethod_, 8);
    writeCountGroup(writer, "ModeTransitionsByMethod", "modeTransitionByMethod", "modeTransitionID",
                    "numTransitions", modeTransitionsByMethod_, 5);
    writeCountGroup(writer, "WallActionsByMethod", "wallActionByMethod", "wallActionID", "numActions",
                    wallActionsByMethod_, 14);
    writeCountGroup(writer, "ContentChangesByMethod", "contentChangeByMethod", "contentChangerID",
                    "numChanges", contentChangesByMethod_, 8);

    writer.startElement("ViewsByMode");
    for (int mode = 1; mode <= 3; ++mode) {
        // A mode with time but no counted view is still reported. Writing the test as !(time > 0)
        // also skips a NaN time when there are no views, which time <= 0 would let through.
        if (viewsByMode_[mode] == 0 && !(timesByMode_[mode] > 0))
            continue;
        writer.startElement("viewByMode");
        writer.writeIntElement("viewingModeID", mode);
        writer.writeIntElement("numViews", static_cast<int32_t>(viewsByMode_[mode]));
        writer.writeDoubleElement("time", timesByMode_[mode]);
        writer.endElement();
    }
    writer.endElement();

    writer.startElement("SlideDataByType");
    // Unlike lastIndex above, these three bounds are exclusive. Index 0 is left out in each
    // dimension, as in the counter groups.
    for (int r = 1; r < RoleTypes; ++r)
        for (int t = 1; t < ContentTypes; ++t)
            for (int s = 1; s < ContentSources; ++s) {
                // A combination is written if it was seen as a slide or on the wall. Its other
                // values, such as failed loads or selected wall views, don't bring it into the
                // report on their own.
                if (slideViews_[r][t][s] == 0 && wallViews_[r][t][s] == 0)
                    continue;
                writer.startElement("slideDatumByType");
                writer.writeIntElement("roleTypeID", r);
                writer.writeIntElement("contentTypeID", t);
                writer.writeIntElement("contentSourceID", s);
                writer.writeIntElement("numSlideViews", static_cast<int32_t>(slideViews_[r][t][s]));
                writer.writeDoubleElement("viewTimeAvg", averageSlideTime_[r][t][s].mean());
                writer.writeDoubleElement("loadTimeAvg", averageLoadTime_[r][t][s].mean());
                // A combination with wall views only gets here with 0 slide views, so percentOf()
                // can be called with a whole of 0.
                writer.writeDoubleElement("loadFailedPctg",
                                          percentOf(failedLoads_[r][t][s], slideViews_[r][t][s]));
                writer.writeIntElement("numSelectedWallViews",
                                       static_cast<int32_t>(selectedWallViews_[r][t][s]));
                writer.writeIntElement("numWallViews", static_cast<int32_t>(wallViews_[r][t][s]));
                writer.endElement();
            }
    writer.endElement();

    std::vector<bool> available;
    glExtensionSupport(available);
    writer.startElement("GLExtensions");
    // Each known extension is written, with 0 for an absent one, whereas the counter groups leave
    // out their zeros. The vector is indexed by id, not by array position.
    for (int id = 1; id <= glExtensionCount; ++id) {
        writer.startElement("glExtension");
        writer.writeIntElement("glExtensionNameID", id);
        writer.writeIntElement("isAvailable", available[id] ? 1 : 0);
        writer.endElement();
    }
    writer.endElement();

    writer.startElement("Searches");
    Storage::ValueList searches;
    Storage::getInstance()->getGroupValues(L"Stats", L"Searches", searches);
    // In each stored pair the first part becomes the "type" attribute and the second part the
    // "query". Searches come from Storage, not from a member of this class as the counters do.
    for (const auto& search : searches)
        writer.writeEmptyElement("Search", {{L"query", search.second}, {L"type", search.first}});
    writer.endElement();
}

// Takes the extension list from glExtensionsSource_ if one is set and otherwise asks OpenGL. The
// answer replaces whatever the vector held before.
void Stats::glExtensionSupport(std::vector<bool>& available)
{
    const std::string extensions = glExtensionsSource_ ? glExtensionsSource_() : openGLExtensionList();
    // One entry more than there are extensions, so that available[12] exists for the last id.
    // Entry 0 stays false and unused.
    available.assign(glExtensionCount + 1, false);
    for (int id = 1; id <= glExtensionCount; ++id)
        available[id] = extensions.find(glExtensionNames[id - 1]) != std::string::npos;
}

// Turns a document into the single form field "data". The order matters: the compressed bytes are
// binary, so Base64 makes them text. Base64 text may hold '+', '/' and '=', which mean something
// else in a form body, hence the URL encoding after it. The "data=" goes in front last, or its own
// '=' would be encoded too.
void Stats::formBody(const std::string& document, std::vector<char>& body)
{
    const std::string text = "data=" + urlEncodeUtf8(base64Encode(gzipWithoutTrailer(document), '='));
    body.assign(text.begin(), text.end());
}

void Stats::welcomeFormBody(int installTypeId, std::vector<char>& body)
{
    std::string document;
    writeWelcomeXml(installTypeId, document);
    formBody(document, body);
}

void Stats::reportFormBody(std::vector<char>& body)
{
    std::string document;
    writeReportXml(document);
    formBody(document, body);
}

// Prints both documents, plain and as posted, without sending anything, then saves the counters.
void Stats::dump()
{
    std::string welcome, report;
    std::vector<char> welcomeBody, reportBody;
    // 2 is the id that WelcomeUpdater uses for a first install.
    writeWelcomeXml(2, welcome);
    welcomeFormBody(2, welcomeBody);
    writeReportXml(report);
    // Writes the report a second time with a new clock reading, so "statDuration" in the encoded
    // body can differ slightly from the one printed as plain text.
    reportFormBody(reportBody);

    std::cout << "DEBUG DUMP\n" << "----------\n" << "\n" << "welcome data: \n" << welcome << "\n"
              << "\nand encoded it is:\n";
    // The body is a vector without a terminating zero, so it can't be printed as a C string.
    for (char c : welcomeBody)
        std::cout << c;
    std::cout << "\n" << "update data: \n" << report << "\n" << "\nand encoded it is:\n";
    for (char c : reportBody)
        std::cout << c;
    std::cout << "\n";
    std::cout.flush();
    saveCounters();
}

} // namespace tesvara
