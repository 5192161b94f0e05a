#pragma once

// The process-wide preference store of a test program, opened in a fresh data
// folder with a scratch registry. A test program registers it once:
//
//   const ::testing::Environment* const preferences =
//       ::testing::AddGlobalTestEnvironment(new tesvara::test::PreferencesEnvironment);

#include "core/utils/Storage.h"
#include "support/PlatformTesting.h"
#include "support/ScopedRegistry.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace tesvara::test {

class PreferencesEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        dataHome_.reset(new ScopedEnv("XDG_DATA_HOME", dir_.path().c_str()));
        registry_.reset(new ScopedRegistry);
        Storage::getInstance()->open();
    }

    // For child processes that open the same store: the data folder is
    // inherited, the registry that names the installation is not.
    std::map<std::string, std::string> childEnvironment() const { return registry_->childEnvironment(); }

private:
    TempDir dir_;
    std::unique_ptr<ScopedEnv> dataHome_;
    std::unique_ptr<ScopedRegistry> registry_;
};

} // namespace tesvara::test
