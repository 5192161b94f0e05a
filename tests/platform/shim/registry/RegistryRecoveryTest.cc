// test-labels: hostile-input
// A registry file that is not the stand-in registry's database is moved
// aside under a dated name and a fresh one starts; a file the user made
// read-only is reported and left as it is.
#include "platform/shim/registry/Registry.h"
#include "support/PlatformTesting.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sys/stat.h>

using namespace tesvara;
using namespace tesvara::shim;

namespace {

// Writes and reads back one value; the write's answer.
LONG roundTrip()
{
    HKEY key = nullptr;
    // The first error met is the answer: a file that cannot be used may already fail the creation
    // of the key, and then no value is written.
    LONG error = RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Recovery", 0, 0, &key, nullptr);
    if (error != ERROR_SUCCESS)
        return error;
    const DWORD value = 42;
    error = RegSetValueExW(key, L"Answer", REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    return error;
}

std::vector<std::string> namesIn(const std::string& folder)
{
    // A folder is listed in no fixed order. Sorting lets a test index the names: "registry.sqlite"
    // is a prefix of "registry.sqlite.damaged-..." and so comes first.
    std::vector<std::string> names;
    for (const auto& entry : boost::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void makeForeignDatabase(const std::string& path)
{
    // Unlike the garbage case this is a sound SQLite file, so only its tables can show that it is
    // foreign.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE RegKeys(x); CREATE TABLE RegValues(y);", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

} // namespace

TEST(RegistryRecovery, AFileThatIsNoRegistryIsMovedAsideAndAFreshOneStarts)
{
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"garbage", [](const std::string& path) { std::ofstream(path) << std::string(5000, 'x'); }},
        {"another schema", makeForeignDatabase},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string path = dir.file("registry.sqlite");
        c.make(path);
        // Taken before the registry first meets the file, so the comparison at the end is with the
        // untouched bytes.
        const std::string before = dir.read("registry.sqlite");
        setRegistryFile(path);
        EXPECT_EQ(roundTrip(), ERROR_SUCCESS);
        setRegistryFile("");
        // The damaged file is kept whole beside the new one.
        const std::vector<std::string> names = namesIn(dir.path());
        ASSERT_EQ(names.size(), 2u) << ::testing::PrintToString(names);
        EXPECT_EQ(names[0], "registry.sqlite");
        // 24 is the length of the compared prefix, 15 for "registry.sqlite" and 9 for ".damaged-".
        // What follows it differs from run to run and is not compared.
        EXPECT_EQ(names[1].compare(0, 24, "registry.sqlite.damaged-"), 0) << names[1];
        EXPECT_EQ(dir.read(names[1]), before);
    }
}

TEST(RegistryRecovery, AReadOnlyFileIsReportedAndLeftAlone)
{
    test::TempDir dir;
    const std::string path = dir.file("registry.sqlite");
    setRegistryFile(path);
    // The file must first be a good registry, so that the later failure comes from its mode alone.
    ASSERT_EQ(roundTrip(), ERROR_SUCCESS);
    setRegistryFile("");
    const std::string before = dir.read("registry.sqlite");
    // Mode 0400 lets the owner read the file but not write it.
    ASSERT_EQ(::chmod(path.c_str(), 0400), 0);

    setRegistryFile(path);
    EXPECT_EQ(roundTrip(), ERROR_REGISTRY_IO_FAILED);
    setRegistryFile("");
    // One name in the folder means that no damaged copy was set aside.
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"registry.sqlite"});
    EXPECT_EQ(dir.read("registry.sqlite"), before);
    ::chmod(path.c_str(), 0600);
}
