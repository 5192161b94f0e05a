#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tesvara::shim {

class Binding;

// The one network thread: every transfer runs on libcurl's multi interface
// there, and reports through its Binding. Redirects are followed one at a
// time (http and https only, at most kMaxRedirects, never from https to http
// for a request with the caller's headers or a body): each target is
// reported and waits for the callback's consent before it is fetched. TLS
// peers and host names are verified. A transfer that stalls fails
// (lowSpeedSeconds, TransferFailure.h). A transfer with a deadline
// (BindInfo::deadlineSeconds) fails as "timed out" once past it;
// TESVARA_DEADLINE_SECONDS sets every such deadline to its value (tests).
// Local files are read on the same thread.
class NetSession {
public:
    static constexpr int kMaxRedirects = 10;
    // A transfer pauses while this much has been posted and not yet handed
    // to its callback, and resumes once it falls below kResumeBelowBytes.
    static constexpr size_t kPauseAtBytes = 4u << 20;
    static constexpr size_t kResumeBelowBytes = 1u << 20;
    // Local files larger than this are not read, and a response whose body
    // (decoded, when it comes compressed) grows past it ends as failed.
    static constexpr size_t kMaxLocalFileBytes = 64u << 20;
    static constexpr uint64_t kMaxResponseBytes = kMaxLocalFileBytes;

    // Created with its thread on first use; lives until the process ends.
    static NetSession& instance();

    // Test form only: TLS peers are verified against the certificates of
    // this PEM file instead of the system's (a test service's own
    // certificate); empty goes back to the system's. Any thread; applies to
    // transfers begun afterwards.
    static void setCaFileForTesting(const std::string& path);

    // Any thread.
    void start(const boost::shared_ptr<Binding>& binding);
    void cancel(const boost::shared_ptr<Binding>& binding);
    void followRedirect(const boost::shared_ptr<Binding>& binding);
    void resume(const boost::shared_ptr<Binding>& binding);

    struct Transfer;

private:
    enum CommandKind { Start, Cancel, FollowRedirect, Resume };
    struct Command {
        CommandKind kind;
        boost::shared_ptr<Binding> binding;
    };

    NetSession();
    void command(CommandKind kind, const boost::shared_ptr<Binding>& binding);
    void run();
    void runCommand(const Command& command);
    void begin(const boost::shared_ptr<Binding>& binding);
    void readLocalFile(const boost::shared_ptr<Binding>& binding);
    void finishTransfer(Transfer* transfer, int curlResult);
    void flushPending(Transfer* transfer, bool last);
    void removeTransfer(Transfer* transfer);
    Transfer* find(Binding* binding);

    void* multi_;
    boost::mutex mutex_;
    std::vector<Command> commands_;
    // Network thread only.
    std::map<Binding*, std::unique_ptr<Transfer>> transfers_;
};

} // namespace tesvara::shim
