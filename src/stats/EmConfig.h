#pragma once

#include "core/utils/UntrustedRegex.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <memory>
#include <string>
#include <vector>

namespace tesvara {

class DomNode;

// The event server's configuration of the activity stream: how long it
// holds, the cookie sent back with every upload, when the buffer must go out,
// and per feed address pattern which share of feeds logs which classes of
// events. Each feed change chooses the sampling entry that applies to the new
// feed. Program's thread only.
class EmConfig {
public:
    struct LogSampling {
        float percent = 0;
        bool adEvents = false;
        bool contentEvents = false;
        bool wallEvents = false;
    };
    struct EveryNColumns {
        float percent = 0;
        int n = 0;
    };
    class UriFilter {
    public:
        UriFilter(const std::wstring& regex, const UntrustedRegex& expression) : regex_(regex), expression_(expression)
        {
        }
        const std::wstring& regex() const { return regex_; }
        // Matched when the expression matches somewhere in the address.
        UntrustedRegex::Outcome match(const std::wstring& url) const { return expression_.search(url); }
        std::vector<std::unique_ptr<LogSampling>> logSamplings;
        std::vector<std::unique_ptr<EveryNColumns>> everyNColumns;

    private:
        std::wstring regex_;
        UntrustedRegex expression_;
    };

    // Made on first use, kept until the process ends.
    static EmConfig* instance();

    EmConfig();
    ~EmConfig();
    EmConfig(const EmConfig&) = delete;
    EmConfig& operator=(const EmConfig&) = delete;

    // At most this many `uriFilter` elements of one document are read: a
    // configuration holds one filter for each family of feeds the server
    // samples apart, tens at the most.
    static constexpr size_t maxFilters = 100;
    // The compiled programs of the filters kept from one document stay
    // within this many instructions together (a long real pattern compiles
    // to a few hundred), so that a feed change matches the address against
    // them all in a bounded time.
    static constexpr size_t maxProgramTotal = 10000;

    // Replaces the whole configuration with the document's (an empty root
    // clears it). The expressions come from a server and run in the
    // linear-time engine of UntrustedRegex; a filter whose expression it
    // refuses, one past maxFilters, and one that would take the programs
    // past maxProgramTotal are logged and left out.
    void parse(const boost::shared_ptr<DomNode>& root);
    void clearFilters();
    // The configuration as a document that parse reads back to the same
    // configuration: what was kept of the document it was read from.
    std::wstring serialize() const;

    // A new feed is shown: chooses its sampling and every-n entries.
    void decideSampling(const std::wstring& feedUrl);
    // No feed is shown: nothing is sampled.
    void clearSampling();

    float duration() const { return duration_; }
    const std::wstring& cookie() const { return cookie_; }
    int maxEvents() const { return maxEvents_; }
    float maxDelay() const { return maxDelay_; }
    // Null when nothing applies to the current feed.
    const LogSampling* currentSampling() const { return currentSampling_; }
    const EveryNColumns* currentEveryN() const { return currentEveryN_; }
    bool everyNActive() const { return currentEveryN_ && currentEveryN_->n != 0; }
    const std::vector<std::unique_ptr<UriFilter>>& filters() const { return filters_; }

    // Prints the configuration to the standard output (a developer routine).
    void dump() const;

    // The draws come from a generator of its own, seeded once from the
    // clock; tests give the seed, or each draw (0..99) themselves.
    void seedForTesting(unsigned seed);
    void setDrawsForTesting(const boost::function<int()>& draw);

private:
    int draw();

    float duration_ = 0;
    std::wstring cookie_;
    int maxEvents_ = 0;
    float maxDelay_ = 0;
    const LogSampling* currentSampling_ = nullptr;
    const EveryNColumns* currentEveryN_ = nullptr;
    std::vector<std::unique_ptr<UriFilter>> filters_;

    struct Generator;
    std::unique_ptr<Generator> generator_;
    boost::function<int()> drawForTesting_;
};

} // namespace tesvara
