// test-labels: platform-module hostile-input
// Cabinets from outside land in the destination folder and nowhere else,
// replace what is there completely, and fail loudly when a member cannot be
// written.
#include "core/utils/TextUtils.h"
#include "platform/ie/CUpdateDownload.h"
#include "platform/ie/ExtractCabinet.h"
#include "support/CabinetWriter.h"
#include "support/PlatformTesting.h"
#include "support/UpdateTesting.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

using namespace tesvara;
using namespace tesvara::shim;
namespace fs = boost::filesystem;

namespace {

// A scratch area: the cabinet beside a destination folder.
struct Scratch {
    // The members are initialised before this body runs, so the path is ready and only the folder
    // itself has to be made.
    Scratch() { fs::create_directory(destination); }
    // Overwrites package.cab with the given bytes and extracts it, so any byte string can serve as
    // a cabinet. The destination is passed with its closing slash.
    HRESULT extract(const std::string& cabinetBytes)
    {
        test::writeFileBytes(cabinet, cabinetBytes);
        return extractCabinet(fromUtf8(cabinet), fromUtf8(destination + "/"));
    }

    // Must stay the first member: the two paths below are built from it, and members are
    // initialised in the order they are declared.
    test::TempDir dir;
    std::string cabinet = dir.file("package.cab");
    std::string destination = dir.file("out");
};

} // namespace

TEST(ExtractCabinet, EveryMemberLandsInTheFolderUnderItsBaseName)
{
    // Stored and compressed members have to give the same files, so the whole check runs once for
    // each.
    for (bool mszip : {false, true}) {
        SCOPED_TRACE(mszip ? "mszip" : "stored");
        Scratch scratch;
        test::CabinetOptions options;
        options.mszip = mszip;
        const std::string cabinet = test::makeCabinet(
            {{"tesvara.dll", std::string(5000, 'm')},
             {"..\\..\\escaped.txt", "up"},
             {"sub\\dir\\inner.txt", "inner"},
             {"/etc/absolute.txt", "absolute"}},
            options);
        ASSERT_EQ(scratch.extract(cabinet), S_OK);
        // Whatever stands before the last slash or backslash is dropped: "..\..\escaped.txt"
        // becomes "escaped.txt" and "/etc/absolute.txt" becomes "absolute.txt". No subfolder is
        // made for inner.txt.
        EXPECT_EQ(scratch.dir.names("out"),
                  (std::set<std::string>{"absolute.txt", "escaped.txt", "inner.txt", "tesvara.dll"}));
        EXPECT_EQ(test::readFileBytes(scratch.destination + "/tesvara.dll"), std::string(5000, 'm'));
        EXPECT_EQ(test::readFileBytes(scratch.destination + "/escaped.txt"), "up");
        // Nothing beside the cabinet but the folder.
        EXPECT_EQ(scratch.dir.names(), (std::set<std::string>{"out", "package.cab"}));
    }
}

TEST(ExtractCabinet, MembersKeepTheirTimeAndReadOnlyMark)
{
    Scratch scratch;
    test::CabinetMember readOnly{"locked.txt", "locked"};
    // DOS attribute bits: 0x01 is read-only and 0x20 is archive.
    readOnly.attribs = 0x21;
    // 2024-02-29 23:59:58, local time.
    readOnly.date = ((2024 - 1980) << 9) | (2 << 5) | 29;
    // DOS time keeps the hour from bit 11, the minute from bit 5 and the seconds in steps of two,
    // so 29 stands for 58. Odd seconds cannot be expressed.
    readOnly.time = (23 << 11) | (59 << 5) | 29;
    ASSERT_EQ(scratch.extract(test::makeCabinet({readOnly, {"plain.txt", "plain"}})), S_OK);

    struct stat info;
    ASSERT_EQ(::stat((scratch.destination + "/locked.txt").c_str(), &info), 0);
    std::tm local = {};
    // struct tm counts years from 1900 and months from zero, so 124 and 1 mean February 2024.
    local.tm_year = 124;
    local.tm_mon = 1;
    local.tm_mday = 29;
    local.tm_hour = 23;
    local.tm_min = 59;
    local.tm_sec = 58;
    // Lets mktime work out whether daylight saving time applies, since the cabinet holds local
    // time without saying so.
    local.tm_isdst = -1;
    EXPECT_EQ(info.st_mtime, std::mktime(&local));
    // No write bit for owner, group or others; plain.txt below must stay writable for its owner.
    EXPECT_EQ(info.st_mode & 0222, 0u);
    ASSERT_EQ(::stat((scratch.destination + "/plain.txt").c_str(), &info), 0);
    EXPECT_NE(info.st_mode & S_IWUSR, 0u);
}

TEST(ExtractCabinet, WhatIsThereIsReplacedNeverWrittenThrough)
{
    Scratch scratch;
    // A longer old module, a link that leads out of the folder, and a
    // read-only file left by an earlier update.
    test::writeFileBytes(scratch.destination + "/tesvara.dll", std::string(100, 'o'));
    const std::string outside = scratch.dir.file("outside.txt");
    test::writeFileBytes(outside, "keep me");
    ASSERT_EQ(::symlink(outside.c_str(), (scratch.destination + "/link.txt").c_str()), 0);
    test::writeFileBytes(scratch.destination + "/locked.txt", "old");
    ::chmod((scratch.destination + "/locked.txt").c_str(), 0444);

    ASSERT_EQ(scratch.extract(test::makeCabinet(
                  {{"tesvara.dll", "new"}, {"link.txt", "through the link?"}, {"locked.txt", "new lock"}})),
              S_OK);
    // The old file was 100 bytes long. Writing over it without truncating would leave "new"
    // followed by 97 old bytes.
    EXPECT_EQ(test::readFileBytes(scratch.destination + "/tesvara.dll"), "new");
    // Opening link.txt for writing would follow the link and change this file, so the link itself
    // has to be replaced by a regular file.
    EXPECT_EQ(test::readFileBytes(outside), "keep me");
    EXPECT_FALSE(fs::is_symlink(scratch.destination + "/link.txt"));
    EXPECT_EQ(test::readFileBytes(scratch.destination + "/link.txt"), "through the link?");
    // The old file had mode 0444, so an ordinary user could not open it for writing; it has to
    // give way to a new file.
    EXPECT_EQ(test::readFileBytes(scratch.destination + "/locked.txt"), "new lock");
}

TEST(ExtractCabinet, FailuresAreReported)
{
    // The damage ranges from bytes that are no cabinet at all to a member that claims 1000 bytes
    // but holds three. The last two are well formed, but no file name is left once the folder part
    // is taken away.
    const struct {
        const char* name;
        std::string bytes;
        HRESULT expected;
    } cases[] = {
        {"not a cabinet", "MSCF? no, just text", E_FAIL},
        {"empty file", "", E_FAIL},
        {"truncated", test::makeCabinet({{"a.txt", std::string(3000, 'a')}}).substr(0, 200), E_FAIL},
        {"member longer than its data", test::makeCabinet({{"a.txt", "abc", 0x5A8C, 0x6A2F, 0x20, 1000}}), E_FAIL},
        {"member without a usable name", test::makeCabinet({{"..", "x"}}), E_FAIL},
        {"member named by its folder only", test::makeCabinet({{"dir\\", "x"}}), E_FAIL},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so a leftover from one cannot be blamed on the next.
        Scratch scratch;
        EXPECT_EQ(scratch.extract(c.bytes), c.expected) << c.name;
        // Not even an empty file of a member that could not be completed.
        EXPECT_TRUE(fs::is_empty(scratch.destination)) << c.name;
    }

    Scratch scratch;
    // A cabinet that is not there has its own result, distinct from the E_FAIL given for a damaged
    // one.
    EXPECT_EQ(extractCabinet(fromUtf8(scratch.dir.file("missing.cab")), fromUtf8(scratch.destination + "/")),
              HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    // A folder that cannot take the members.
    test::writeFileBytes(scratch.cabinet, test::makeCabinet({{"a.txt", "a"}}));
    // The missing folders are not created on the way; the first member fails to open and the whole
    // call fails.
    EXPECT_EQ(extractCabinet(fromUtf8(scratch.cabinet), fromUtf8(scratch.dir.file("no/such/folder/"))), E_FAIL);
    // One slash and 259 letters make a path of 260 characters. The cabinet is intact here, so the
    // length alone causes the failure.
    EXPECT_EQ(extractCabinet(fromUtf8(scratch.cabinet), L"/" + std::wstring(259, L'x')), kPathTooLong);
}
