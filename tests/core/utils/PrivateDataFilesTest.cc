// test-labels: failures-shown core-prefs
// Every file the system writes in its data folder is the user's alone,
// whatever the process's umask lets through.
#include "core/utils/AppData.h"
#include "core/utils/Storage.h"
#include "core/utils/TextUtils.h"
#include "platform/ie/StorageIE.h"
#include "support/ScopedRegistry.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <sys/stat.h>

using namespace tesvara;

namespace {

// Sets the process's umask for the life of a test.
class ScopedUmask {
public:
    // umask sets the new mask and returns the previous one in the same call, which is how the old
    // value is obtained.
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    // Runs as well when a failed ASSERT leaves the test early, so the mask does not leak into
    // later tests.
    ~ScopedUmask() { ::umask(old_); }

private:
    mode_t old_;
};

// Keeps only the permission bits. A file that cannot be examined gives 0, which never equals the
// expected 0600.
mode_t modeOf(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

std::string dataFile(const wchar_t* name)
{
    return toUtf8(AppData::getInstance()->getFilePath(name));
}

} // namespace

TEST(PrivateDataFiles, PreferenceStoreAndConfigurationCacheAreTheUsersAlone)
{
    test::ScopedRegistry registry;
    // This mask would let a file created with mode 0666 end up as 0644, so a result of 0600 cannot
    // be the mask's doing.
    ScopedUmask umask(022);
    StorageIE browser;
    {
        // The inner block ends the store's life before the folder is walked.
        Storage store(fromUtf8(dataFile(L"prefs.sqlite")), browser);
        store.open();
        ASSERT_TRUE(store.setValue(L"Prefs", L"LocalConfig", L"EffectsMode", L"software"));
        ASSERT_TRUE(store.addValue(L"Stats", L"Searches", L"1", L"cats"));
    }
    ASSERT_TRUE(writeTextFile(fromUtf8(dataFile(L"emConfig.xml")), L"<Config/>"));

    const boost::filesystem::path folder = boost::filesystem::path(dataFile(L"prefs.sqlite")).parent_path();
    int files = 0;
    // The walk takes in whatever was written, side files and subfolders included, rather than two
    // known names. A default-constructed iterator marks the end.
    for (boost::filesystem::recursive_directory_iterator it(folder), end; it != end; ++it) {
        if (!boost::filesystem::is_regular_file(it->status()))
            continue;
        ++files;
        EXPECT_EQ(modeOf(it->path().string()), 0600u) << it->path();
    }
    // Guards against a walk that finds nothing and so checks nothing; the preference store and the
    // cache make two.
    EXPECT_GE(files, 2);
}

TEST(PrivateDataFiles, FilesLeftReadableByAnEarlierVersionAreMadePrivate)
{
    test::ScopedRegistry registry;
    const std::string prefs = dataFile(L"prefs.sqlite");
    const std::string cache = dataFile(L"emConfig.xml");
    {
        StorageIE browser;
        Storage store(fromUtf8(prefs), browser);
        store.open();
        ASSERT_TRUE(store.setValue(L"Prefs", L"Misc", L"Version", L"1"));
    }
    ASSERT_TRUE(writeTextFile(fromUtf8(cache), L"<Config/>"));
    // chmod is not subject to the umask, so both files really are 0644 before they are opened or
    // written again.
    ASSERT_EQ(::chmod(prefs.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(cache.c_str(), 0644), 0);

    StorageIE browser;
    Storage store(fromUtf8(prefs), browser);
    store.open();
    std::wstring value;
    // The old value must still be there: the file is to be made private, not replaced by a new
    // one.
    EXPECT_TRUE(store.getValue(L"Prefs", L"Misc", L"Version", value));
    EXPECT_EQ(value, L"1");
    ASSERT_TRUE(writeTextFile(fromUtf8(cache), L"<Config version=\"2\"/>"));
    EXPECT_EQ(modeOf(prefs), 0600u);
    EXPECT_EQ(modeOf(cache), 0600u);
}
