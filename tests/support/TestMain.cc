#include "core/utils/TextUtils.h"
#include "stats/ReportServers.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    // Tests run on the null display unless one asks for X itself (and the
    // developer's own display is never touched).
    ::setenv("TESVARA_NULL_DISPLAY", "1", 0);
    // A send to another thread's window that is never taken fails the test
    // (with a message naming it) instead of hanging it.
    ::setenv("TESVARA_SEND_TIME_LIMIT_MS", "60000", 0);
    // Named kernel objects (the update dialog's mutex) live in the runtime
    // folder and are shared by the user's processes: each test program gets
    // its own, which the children it starts share, so that programs run side
    // by side never see each other's.
    std::string runtime;
    if (!std::getenv("TESVARA_TEST_RUNTIME_DIR")) {
        char folder[] = "/tmp/tesvara-test-run-XXXXXX";
        if (::mkdtemp(folder)) {
            runtime = folder;
            ::setenv("XDG_RUNTIME_DIR", folder, 1);
            ::setenv("TESVARA_TEST_RUNTIME_DIR", folder, 1);
        }
    }
    // The reporting clients of every service start reach a closed loopback
    // port, never the real servers; with hosts mapped, every host beyond this
    // machine is refused. Programs the test starts inherit the rule.
    if (!std::getenv("TESVARA_LOOPBACK_HOSTS")) {
        std::string hosts;
        for (const wchar_t* host : {tesvara::ReportServers::defaultUpdateServer,
                                    tesvara::ReportServers::defaultEventServer,
                                    tesvara::ReportServers::defaultProductSite})
            hosts += (hosts.empty() ? "" : ",") + tesvara::toUtf8(host) + "=1";
        ::setenv("TESVARA_LOOPBACK_HOSTS", hosts.c_str(), 1);
    }
    // A child started by runChild runs only its entry point.
    int exitCode;
    if (tesvara::test::runChildMainIfAsked(&exitCode))
        return exitCode;
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (!runtime.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtime, ignored);
    }
    return result;
}
