#pragma once

#include "stats/RunningAverage.h"

#include <boost/function.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tesvara {

class XmlWriter;

// a x 100 / b; 0 when b is 0.
double percentOf(unsigned a, unsigned b);

// The usage statistics of one period: what the user launches, how long each
// viewing mode and slide lasts, what the wall is asked to do, which searches
// run. Everything lives in one fixed block so that counting never allocates
// (the wall counts from its per-frame update). The counters are saved to the
// preference store after every exit and reset, and read back once when the
// object is made. Program's thread only.
//
// A slide type is (role type 0..3, content type 0..5, content source 0..32);
// an index outside its table is not counted.
class Stats {
public:
    enum { RoleTypes = 4, ContentTypes = 6, ContentSources = 33 };
    enum { ModeWall = 1, ModeDetail = 3, ModeNotRunning = 4 };
    enum { NoModeTransition = 6, NoContentChange = 9 };
    // The version of the stored counters' format.
    enum { StoredVersion = 14 };

    // The singleton, made on first use and kept until the process ends.
    static Stats* instance();
    // This build's version, as the reports and the update server know it.
    static const char* const buildVersion;

    // What launches and exits tell the messaging side, installed when the
    // services start (the statistics know nothing of it): resume the stored
    // login, and the poll activity state ("TesvaraActive" at a launch,
    // "TesvaraInactive" at an exit). Program's thread.
    typedef boost::function<void()> ResumeLoginHook;
    typedef boost::function<void(const std::wstring& state)> ActivityStateHook;
    static void setMessagingHooks(const ResumeLoginHook& resumeLogin, const ActivityStateHook& activityState);

    // Reads the stored counters of the process-wide preference store, or
    // starts a new period and saves it. The system uses instance(); tests
    // make their own.
    Stats();
    Stats(const Stats&) = delete;
    Stats& operator=(const Stats&) = delete;

    // --- Counting ----------------------------------------------------------------
    // How the viewer was opened (1 launch button, 2 toolbar button, 3 script
    // or feed URL); asks for the stored login and makes polling active.
    void recordLaunch(int method);
    // How the viewer was left (1 close button, 2 Escape or close command,
    // 3 web link, 5 advertisement panel, 8 minimise); saves the counters
    // and makes polling inactive.
    void recordExit(int method);
    // Announces how the next mode change happens (1..5).
    void setModeTransitionMethod(int method);
    // 1 wall, 3 detail view. A change between the two counts only when its
    // method was announced; unannounced, the mode stays.
    void setMode(int mode);
    // Announces how the next slide is reached (1..8).
    void setContentChangeMethod(int method);
    // A new slide of the detail view; counted only when announced.
    void startSlideView(int roleType, int contentType, int contentSource);
    void recordSlideLoaded();
    void countWallAction(int action);
    // An item shown on the wall, and the item focused on it.
    void countWallView(int roleType, int contentType, int contentSource);
    void countSelectedWallView(int roleType, int contentType, int contentSource);
    // Counts the search and keeps its text for the report.
    void recordSearch(int type, const std::wstring& query);
    void countAdThumbClick();
    void countShareFeedbackClick();
    void countEnableClick();
    void countShareTesvaraClick();
    // 1: the software rasteriser draws the viewer; 2: the graphics card.
    void setSoftwareRendererStatus(int status);

    double periodStart() const { return periodStart_; }
    // Starts a new period: every counter 0, no stored searches; saved.
    void resetAfterReport();
    // Which site this build was downloaded from (1: the product's own).
    static int downloadSiteId();

    // --- Persistence -------------------------------------------------------------
    void saveCounters();
    // True when stored counters of this format were read completely.
    bool loadCounters();

    // One "key=value" pair of the stored text, with "&" in front when asked.
    static std::string formatInt(const char* key, int64_t value, bool ampersand);
    static std::string formatDouble(const char* key, double value, bool ampersand);
    static std::string formatIntArray(const char* key, const uint32_t* values, int lastIndex,
                                      bool ampersand);
    static std::string formatDoubleArray(const char* key, const double* values, int lastIndex,
                                         bool ampersand);
    static std::string formatIntCube(const char* key,
                                     const uint32_t (&values)[RoleTypes][ContentTypes][ContentSources],
                                     bool ampersand);
    static std::string formatAverageCube(
        const char* key, const RunningAverage (&values)[RoleTypes][ContentTypes][ContentSources],
        bool ampersand);
    // Each reads a value text into its destination; false unless every
    // number was read.
    static bool parseInt(const std::string& text, uint32_t& value);
    static bool parseInt(const std::string& text, int& value);
    static bool parseDouble(const std::string& text, double& value);
    static bool parseIntArray(const std::string& text, uint32_t* values, int lastIndex);
    static bool parseDoubleArray(const std::string& text, double* values, int lastIndex);
    static bool parseIntCube(const std::string& text,
                             uint32_t (&values)[RoleTypes][ContentTypes][ContentSources]);
    static bool parseAverageCube(const std::string& text,
                                 RunningAverage (&values)[RoleTypes][ContentTypes][ContentSources]);
    // Splits "k=v&k=v" into the map; false when a piece has no "=" (the
    // pairs before it stay).
    static bool parseStoredCounters(const std::string& text, std::map<std::string, std::string>& pairs);
    // The pair text that saveCounters stores.
    std::string storedCountersText() const;

    // --- Reports -----------------------------------------------------------------
    // The welcome report for an install (2) or update (3), and the usage
    // report of this period.
    bool writeWelcomeXml(int installTypeId, std::string& out);
    bool writeReportXml(std::string& out);
    // Entry i (1..12) tells whether the machine's OpenGL offers extension i.
    void glExtensionSupport(std::vector<bool>& available);
    // The reports as form bodies: "data=" and the compressed document in
    // Base64, percent-encoded.
    void welcomeFormBody(int installTypeId, std::vector<char>& body);
    void reportFormBody(std::vector<char>& body);
    // The compressed form of the stored value and the bodies: a gzip header
    // and the finished deflate data, without the gzip trailer.
    static std::string gzipWithoutTrailer(const std::string& text);

    // Developer routines that nothing calls: a scripted viewer use, and the
    // reports printed to the standard output.
    void selfTest();
    void dump();

    // --- Readings ----------------------------------------------------------------
    int currentMode() const { return currentMode_; }
    int pendingModeTransitionMethod() const { return pendingModeTransition_; }
    int pendingContentChangeMethod() const { return pendingContentChange_; }
    bool slideLoadPending() const { return slideLoadPending_; }
    int softwareRendererStatus() const { return softwareRendererStatus_; }
    uint32_t numLaunches() const { return numLaunches_; }
    double totalViewerTime() const { return totalViewerTime_; }
    uint32_t numModeTransitions() const { return numModeTransitions_; }
    uint32_t numAdThumbClicks() const { return numAdThumbClicks_; }
    uint32_t numShareFeedbackClicks() const { return numShareFeedbackClicks_; }
    uint32_t numEnableClicks() const { return numEnableClicks_; }
    uint32_t numShareTesvaraClicks() const { return numShareTesvaraClicks_; }
    // 0 for an index outside the table.
    uint32_t searchesByType(int type) const;
    uint32_t exitsByMethod(int method) const;
    uint32_t viewsByMode(int mode) const;
    uint32_t launchesByMethod(int method) const;
    double timeByMode(int mode) const;
    uint32_t modeTransitionsByMethod(int method) const;
    uint32_t contentChangesByMethod(int method) const;
    uint32_t wallActionsByMethod(int action) const;
    uint32_t slideViews(int r, int t, int s) const;
    RunningAverage averageSlideTime(int r, int t, int s) const;
    RunningAverage averageLoadTime(int r, int t, int s) const;
    uint32_t failedLoads(int r, int t, int s) const;
    uint32_t selectedWallViews(int r, int t, int s) const;
    uint32_t wallViews(int r, int t, int s) const;

    // The probe's extension list is replaced by the given one.
    void setGLExtensionsForTesting(const std::string& extensions);

private:
    typedef uint32_t CountCube[RoleTypes][ContentTypes][ContentSources];
    typedef RunningAverage AverageCube[RoleTypes][ContentTypes][ContentSources];

    void reset();
    bool hasSlideType() const;
    // Closes the running slide view: a failed load when it never loaded, and
    // its time.
    void closeSlideView(double now);
    void formBody(const std::string& document, std::vector<char>& body);
    void writeReportGroups(XmlWriter& writer);
    std::string partnerId();

    double slideStart_;
    double launchTime_;
    double modeStart_;
    int currentRole_;
    int currentContentType_;
    int currentSource_;
    int pendingContentChange_;
    int currentMode_;
    int pendingModeTransition_;
    bool slideLoadPending_;
    int softwareRendererStatus_;
    uint32_t numLaunches_;
    double periodStart_;
    double totalViewerTime_;
    uint32_t numModeTransitions_;
    uint32_t numAdThumbClicks_;
    uint32_t numShareFeedbackClicks_;
    uint32_t numEnableClicks_;
    uint32_t numShareTesvaraClicks_;
    uint32_t searchesByType_[11];
    uint32_t exitsByMethod_[9];
    uint32_t viewsByMode_[4];
    uint32_t launchesByMethod_[5];
    double timesByMode_[4];
    uint32_t modeTransitionsByMethod_[6];
    uint32_t contentChangesByMethod_[9];
    CountCube slideViews_;
    AverageCube averageSlideTime_;
    AverageCube averageLoadTime_;
    CountCube failedLoads_;
    uint32_t wallActionsByMethod_[15];
    CountCube selectedWallViews_;
    CountCube wallViews_;

    // Empty: the machine's OpenGL probe answers.
    boost::function<std::string()> glExtensionsSource_;
};

} // namespace tesvara
