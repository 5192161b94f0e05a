#pragma once

#include "platform/shim/registry/Registry.h"
#include "support/PlatformTesting.h"

namespace tesvara::test {

// A fresh stand-in registry file for the life of the object. Child processes
// started with childEnvironment() use the same file.
class ScopedRegistry {
public:
    ScopedRegistry() : path_(dir_.file("registry.sqlite")) { shim::setRegistryFile(path_); }
    ~ScopedRegistry() { shim::setRegistryFile(""); }
    ScopedRegistry(const ScopedRegistry&) = delete;
    ScopedRegistry& operator=(const ScopedRegistry&) = delete;

    const std::string& path() const { return path_; }
    std::map<std::string, std::string> childEnvironment() const { return {{"TESVARA_REGISTRY_FILE", path_}}; }

private:
    TempDir dir_;
    std::string path_;
};

} // namespace tesvara::test
