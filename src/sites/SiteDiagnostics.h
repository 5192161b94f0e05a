#pragma once

#include <boost/function.hpp>

#include <string>

namespace tesvara {

// The trace lines some site adapters write to standard output while they
// read pages; nothing reads them back, and a process without a console loses
// them. Any thread: one line is written whole.
class SiteDiagnostics {
public:
    // Writes the line as it stands.
    static void write(const char* line);
    // Writes the line with its one "%s" replaced by the value in UTF-8. The
    // value is never read as a format, so page text passes unchanged.
    static void write(const char* line, const std::wstring& value);

    // Lines go to the sink instead of standard output while one is set; an
    // empty function restores standard output.
    using Sink = boost::function<void(const std::string&)>;
    static void setSinkForTesting(const Sink& sink);
};

} // namespace tesvara
