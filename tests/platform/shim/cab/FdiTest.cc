// test-labels: platform-module
// Cabinet extraction through the FDI-shaped calls: what the notifications
// carry, that members reach disk only through the caller's functions and
// names, and that hostile cabinets fail cleanly without leaking handles or
// writing outside the target folder.
#include "platform/shim/cab/Fdi.h"
#include "platform/shim/cab/MemberPath.h"

#include "support/CabinetWriter.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace tesvara;
using namespace tesvara::shim;

namespace {

// The caller's memory and file functions, counting what is open.
int openFiles = 0;
// Read by testAlloc on each call, so a test can turn it on at any point. SetUp turns it off again,
// since the globals outlive a single test.
bool failAllocation = false;

void* testAlloc(ULONG bytes)
{
    return failAllocation ? nullptr : std::malloc(bytes);
}
void testFree(void* memory)
{
    std::free(memory);
}
// Cabinets and extracted members are both opened through here, so one counter covers both. A
// failed open returns -1 without counting, which keeps openFiles equal to the handles that still
// need a testClose.
INT_PTR testOpen(char* path, int flags, int mode)
{
    const int fd = ::open(path, flags | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    ++openFiles;
    return fd;
}
UINT testRead(INT_PTR file, void* buffer, UINT count)
{
    return static_cast<UINT>(::read(static_cast<int>(file), buffer, count));
}
UINT testWrite(INT_PTR file, void* buffer, UINT count)
{
    return static_cast<UINT>(::write(static_cast<int>(file), buffer, count));
}
int testClose(INT_PTR file)
{
    --openFiles;
    return ::close(static_cast<int>(file));
}
long testSeek(INT_PTR file, long offset, int whence)
{
    return static_cast<long>(::lseek(static_cast<int>(file), offset, whence));
}

// The ERF is bound to the context here and later calls on that context report through it, so it
// has to outlive the context. The result is null when the first allocation fails.
HFDI makeContext(ERF* erf)
{
    return FDICreate(testAlloc, testFree, testOpen, testRead, testWrite, testClose, testSeek, cpu80386, erf);
}

// One recorded notification. The name is copied into a string, so the record stays readable after
// the callback has returned and the notification's own buffers are gone.
struct Seen {
    FDINOTIFICATIONTYPE type;
    std::string name;
    long cb;
    USHORT date;
    USHORT time;
    USHORT attribs;
    INT_PTR handle;
};

// What the notification does: writes each member to the folder under its
// base name, or skips or stops at a named member.
struct Extraction {
    std::string folder;
    std::string skip;
    std::string stopAt;
    std::vector<Seen> seen;
};

// The return value steers the copy. For a member, 0 skips it, -1 aborts the whole cabinet and
// anything else is the handle its bytes are written to. Each notification is recorded before that
// choice, so skipped and refused members show up in seen as well.
INT_PTR notify(FDINOTIFICATIONTYPE type, FDINOTIFICATION* n)
{
    // pv is the last argument of FDICopy, handed back untouched; copy() passes the address of its
    // Extraction there.
    Extraction& x = *static_cast<Extraction*>(n->pv);
    x.seen.push_back(Seen{type, n->psz1 ? n->psz1 : "", n->cb, n->date, n->time, n->attribs, n->hf});
    switch (type) {
    case fdintCOPY_FILE: {
        // skip and stopAt are empty unless a test sets them, and an empty string matches no member
        // that has a name.
        if (n->psz1 == x.skip)
            return 0;
        if (n->psz1 == x.stopAt)
            return -1;
        std::string path;
        // A name that yields no usable path skips just this member, so the members after it are
        // still extracted.
        if (!joinMemberPath(x.folder, n->psz1, path))
            return 0;
        INT_PTR handle = testOpen(&path[0], O_WRONLY | O_CREAT, 0600);
        // The record was made before the file was opened, so the handle is filled in afterwards.
        // The tests compare it with the one that comes back in the close notification.
        x.seen.back().handle = handle;
        return handle == -1 ? 0 : handle;
    }
    case fdintCLOSE_FILE_INFO:
        // The callback owns closing a finished member. openFiles gets back to zero only if the
        // handle returned for the copy arrives here again or is closed through the context's close
        // function.
        testClose(n->hf);
        return TRUE;
    default:
        return 0;
    }
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Lists subfolders as well as files, which is why "out" appears when the parent folder is listed.
// The set makes comparisons independent of the order readdir returns, and a folder that cannot be
// opened gives an empty set.
std::set<std::string> filesIn(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.insert(name);
        }
        ::closedir(dir);
    }
    return names;
}

class FdiTest : public ::testing::Test {
protected:
    // The output folder has to exist before a copy, because testOpen creates files but no folders.
    void SetUp() override
    {
        openFiles = 0;
        failAllocation = false;
        ::mkdir(out.c_str(), 0700);
    }

    // Writes the cabinet as dir/name and copies it into out/.
    BOOL copy(const std::string& bytes, Extraction& x, ERF& erf, const std::string& name = "package.cab")
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the cabinet before FDICopy opens it.
        std::ofstream(dir.file(name), std::ios::binary) << bytes;
        x.folder = out;
        HFDI context = makeContext(&erf);
        EXPECT_NE(context, nullptr);
        // The call takes the file name and its folder separately and as non-const char pointers,
        // hence the local strings. The folder part brings its own trailing slash.
        std::string cabinetName = name, cabinetPath = dir.path() + "/";
        BOOL ok = FDICopy(context, &cabinetName[0], &cabinetPath[0], 0, notify, nullptr, &x);
        EXPECT_TRUE(FDIDestroy(context));
        return ok;
    }

    // Has to stay declared before out, whose initializer calls dir.file(); members are initialized
    // in the order of their declaration.
    test::TempDir dir;
    std::string out = dir.file("out");
};

} // namespace

TEST_F(FdiTest, CopiesEveryMemberWithItsDateTimeAndAttributes)
{
    const std::string big(70000, 'x'); // spans three data blocks
    for (bool mszip : {false, true}) {
        SCOPED_TRACE(mszip ? "mszip" : "stored");
        // The attribute values carry extra high bits on purpose. Masked with 0x3F, 0x21 stays 0x21
        // while 0x60 and 0xA0 both become 0x20. The second name has a folder part, which the
        // notification keeps and the path on disk loses.
        const std::vector<test::CabinetMember> members = {
            {"tesvara.dll", "module bytes", 0x5A8C, 0x6A2F, 0x21, 0},
            {"data\\big.bin", big + "end", 0x4B21, 0x0000, 0x60, 0},
            {"empty.txt", "", 0x5A8C, 0x6A2F, 0xA0, 0},
        };
        test::CabinetOptions options;
        options.mszip = mszip;
        Extraction x;
        ERF erf{};
        ASSERT_TRUE(copy(test::makeCabinet(members, options), x, erf)) << erf.erfOper;

        EXPECT_EQ(readAll(out + "/tesvara.dll"), "module bytes");
        EXPECT_EQ(readAll(out + "/big.bin"), big + "end");
        EXPECT_EQ(readAll(out + "/empty.txt"), "");
        EXPECT_EQ(openFiles, 0);

        // One notification for the cabinet plus a copy and a close for each of the three members:
        // 1 + 2 * 3 = 7.
        ASSERT_EQ(x.seen.size(), 7u);
        EXPECT_EQ(x.seen[0].type, fdintCABINET_INFO);
        for (size_t i = 0; i < members.size(); ++i) {
            // Member i has its copy at 1 + 2i and its close right after, so big.bin (i = 1) sits
            // at 3 and 4.
            const Seen& copyFile = x.seen[1 + 2 * i];
            const Seen& closeFile = x.seen[2 + 2 * i];
            SCOPED_TRACE(members[i].name);
            EXPECT_EQ(copyFile.type, fdintCOPY_FILE);
            EXPECT_EQ(copyFile.name, members[i].name);
            EXPECT_EQ(copyFile.cb, static_cast<long>(members[i].data.size()));
            EXPECT_EQ(copyFile.date, members[i].date);
            EXPECT_EQ(copyFile.time, members[i].time);
            EXPECT_EQ(closeFile.type, fdintCLOSE_FILE_INFO);
            EXPECT_EQ(closeFile.name, members[i].name);
            EXPECT_EQ(closeFile.handle, copyFile.handle);
            EXPECT_EQ(closeFile.date, members[i].date);
            EXPECT_EQ(closeFile.time, members[i].time);
            // The UTF-8 name and run-after-extraction bits are not attributes.
            EXPECT_EQ(closeFile.attribs, members[i].attribs & 0x3F);
        }
        // In a close notification cb holds the run flag, while in a copy notification it holds the
        // member's size.
        EXPECT_EQ(x.seen[4].cb, 1); // big.bin asks to be run
    }
}

TEST_F(FdiTest, HostileMemberNamesStayInsideTheTargetFolder)
{
    // The first three names are cut to their base names and written. ".." and "dir/" leave no
    // usable base name, so notify skips them and the copy still succeeds.
    const std::vector<test::CabinetMember> members = {
        {"../escaped.txt", "a"}, {"..\\..\\escaped2.txt", "b"}, {"/tmp/absolute.txt", "c"},
        {"..", "d"},            {"dir/", "e"},                  {"ok.txt", "f"},
    };
    Extraction x;
    ERF erf{};
    ASSERT_TRUE(copy(test::makeCabinet(members), x, erf));
    EXPECT_EQ(filesIn(out), (std::set<std::string>{"escaped.txt", "escaped2.txt", "absolute.txt", "ok.txt"}));
    // "../escaped.txt" would land in this parent folder if the path were taken literally, so its
    // listing must show nothing new.
    EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"out", "package.cab"}));
    EXPECT_EQ(readAll(out + "/absolute.txt"), "c");
    EXPECT_EQ(openFiles, 0);
}

TEST_F(FdiTest, SkippedMembersAreNotWrittenAndAStopEndsTheCopy)
{
    const std::vector<test::CabinetMember> members = {{"a.txt", "A"}, {"b.txt", "B"}, {"c.txt", "C"}};
    Extraction skipping;
    skipping.skip = "b.txt";
    ERF erf{};
    ASSERT_TRUE(copy(test::makeCabinet(members), skipping, erf));
    EXPECT_EQ(filesIn(out), (std::set<std::string>{"a.txt", "c.txt"}));

    ::unlink((out + "/a.txt").c_str());
    ::unlink((out + "/c.txt").c_str());
    // The files of the first run were removed above, so the a.txt found at the end can only come
    // from this one.
    Extraction stopping;
    stopping.stopAt = "b.txt";
    ERF stopped{};
    EXPECT_FALSE(copy(test::makeCabinet(members), stopping, stopped));
    EXPECT_EQ(stopped.erfOper, FDIERROR_USER_ABORT);
    EXPECT_TRUE(stopped.fError);
    // Members finished before the abort stay on disk. b.txt is refused before it is opened and
    // c.txt is not reached.
    EXPECT_EQ(filesIn(out), (std::set<std::string>{"a.txt"}));
    EXPECT_EQ(openFiles, 0);
}

TEST_F(FdiTest, BrokenCabinetsFailWithTheirReason)
{
    const std::vector<test::CabinetMember> members = {{"first.txt", std::string(5000, '1')},
                                                      {"second.txt", std::string(40000, '2')}};
    const std::string good = test::makeCabinet(members);
    test::CabinetOptions continued;
    // This flag value marks the cabinet as continued in another one, which the matching case below
    // expects to be refused.
    continued.flags = 2;
    struct Case {
        const char* what;
        std::string bytes;
        int error;
        // Tells a cabinet refused up front from one that fails while its data is copied. In the
        // case over the cap, small.txt comes first and is valid, yet it must not be reported: the
        // whole member list is checked before the first copy notification.
        bool anyMemberReported;
    } cases[] = {
        {"empty file", "", FDIERROR_NOT_A_CABINET, false},
        {"not a cabinet", "<html>not a cabinet at all, just some text</html>", FDIERROR_NOT_A_CABINET, false},
        {"cut in the header", good.substr(0, 20), FDIERROR_NOT_A_CABINET, false},
        {"cut in the member list", good.substr(0, 60), FDIERROR_CORRUPT_CABINET, false},
        {"cut in the data", good.substr(0, good.size() - 30000), FDIERROR_CORRUPT_CABINET, true},
        {"continues in another cabinet", test::makeCabinet(members, continued), FDIERROR_UNKNOWN_CABINET_VERSION,
         false},
        {"member over the cap", test::makeCabinet({{"small.txt", "s"}, {"huge.bin", "h", 0, 0, 0x20, kMaxCabinetMemberBytes + 1}}),
         FDIERROR_TARGET_FILE, false},
        {"member longer than its data", test::makeCabinet({{"liar.bin", "short", 0, 0, 0x20, 100000}}),
         FDIERROR_CORRUPT_CABINET, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Extraction x;
        ERF erf{};
        EXPECT_FALSE(copy(c.bytes, x, erf));
        EXPECT_TRUE(erf.fError);
        EXPECT_EQ(erf.erfOper, c.error);
        bool reported = false;
        for (const Seen& s : x.seen)
            reported = reported || s.type == fdintCOPY_FILE;
        EXPECT_EQ(reported, c.anyMemberReported);
        // In the last case notify has already opened liar.bin when the data runs out after 5 of
        // the declared 100000 bytes, so the failing copy has to close that handle itself.
        EXPECT_EQ(openFiles, 0);
    }
}

TEST_F(FdiTest, MissingCabinetAndFailedAllocation)
{
    ERF erf{};
    HFDI context = makeContext(&erf);
    ASSERT_NE(context, nullptr);
    char name[] = "absent.cab";
    std::string path = dir.path() + "/";
    Extraction x;
    EXPECT_FALSE(FDICopy(context, name, &path[0], 0, notify, nullptr, &x));
    EXPECT_EQ(erf.erfOper, FDIERROR_CABINET_NOT_FOUND);
    FDIDestroy(context);

    // Set only after the first context is destroyed. With no memory FDICreate returns null, so
    // there is no context to destroy, and the reason is found in the caller's ERF alone.
    failAllocation = true;
    ERF failed{};
    EXPECT_EQ(makeContext(&failed), nullptr);
    EXPECT_EQ(failed.erfOper, FDIERROR_ALLOC_FAIL);
    EXPECT_TRUE(failed.fError);
}

TEST_F(FdiTest, IsCabinetReadsTheHeaderOfAnOpenFileAndLeavesItOpen)
{
    const std::string cabinet = test::makeCabinet({{"a.txt", "A"}, {"b.txt", "BB"}});
    std::ofstream(dir.file("one.cab"), std::ios::binary) << cabinet;
    std::ofstream(dir.file("text.txt"), std::ios::binary) << "plain text, long enough to fill a header";
    ERF erf{};
    HFDI context = makeContext(&erf);
    ASSERT_NE(context, nullptr);

    // The caller opens and closes the file here. FDIIsCabinet only borrows the handle and may move
    // its position, hence the seek before the next read.
    std::string path = dir.file("one.cab");
    INT_PTR file = testOpen(&path[0], O_RDONLY, 0);
    ASSERT_NE(file, -1);
    testSeek(file, 10, SEEK_SET); // read from the start whatever the position
    FDICABINETINFO info{};
    ASSERT_TRUE(FDIIsCabinet(context, file, &info));
    EXPECT_EQ(info.cbCabinet, static_cast<long>(cabinet.size()));
    EXPECT_EQ(info.cFolders, 1);
    EXPECT_EQ(info.cFiles, 2);
    EXPECT_EQ(info.setID, 0x1234);
    EXPECT_FALSE(info.hasnext);
    EXPECT_FALSE(info.hasprev);
    char first[4] = {};
    testSeek(file, 0, SEEK_SET);
    EXPECT_EQ(testRead(file, first, 4), 4u); // still open
    EXPECT_EQ(std::string(first, 4), "MSCF");
    testClose(file);

    // The text is 40 bytes long, more than the 36 of a plain cabinet header, so it is refused for
    // its content and not for being short.
    std::string textPath = dir.file("text.txt");
    INT_PTR text = testOpen(&textPath[0], O_RDONLY, 0);
    EXPECT_FALSE(FDIIsCabinet(context, text, &info));
    EXPECT_EQ(erf.erfOper, FDIERROR_NOT_A_CABINET);
    testClose(text);
    EXPECT_EQ(openFiles, 0);
    FDIDestroy(context);
}

// Both kinds of slash separate folders, so "C:\Windows\evil.dll" is reduced to evil.dll. Refused
// are names with nothing usable after the last separator, with a NUL or a line break inside or
// longer than the limit, and any name when the folder is empty.
TEST(MemberPath, KeepsOnlyABaseNameInsideTheFolder)
{
    struct Case {
        std::string folder;
        std::string name;
        bool accepted;
        std::string path;
    } cases[] = {
        {"/data/x", "tesvara.dll", true, "/data/x/tesvara.dll"},
        {"/data/x/", "tesvara.dll", true, "/data/x/tesvara.dll"},
        {"/data/x", "sub\\dir\\file.txt", true, "/data/x/file.txt"},
        {"/data/x", "../../etc/passwd", true, "/data/x/passwd"},
        {"/data/x", "/etc/passwd", true, "/data/x/passwd"},
        {"/data/x", "C:\\Windows\\evil.dll", true, "/data/x/evil.dll"},
        {"/data/x", ".hidden", true, "/data/x/.hidden"},
        {"/data/x", "", false, ""},
        {"/data/x", ".", false, ""},
        {"/data/x", "..", false, ""},
        {"/data/x", "dir/..", false, ""},
        {"/data/x", "dir/", false, ""},
        {"/data/x", "a\\", false, ""},
        {"/data/x", std::string("a\0b", 3), false, ""},
        {"/data/x", "line\nbreak", false, ""},
        {"/data/x", std::string(kMaxMemberNameBytes + 1, 'n'), false, ""},
        {"", "file.txt", false, ""},
    };
    for (const Case& c : cases) {
        // The preset value shows that a refusal leaves the caller's string as it was.
        std::string out = "untouched";
        EXPECT_EQ(joinMemberPath(c.folder, c.name, out), c.accepted) << c.name;
        EXPECT_EQ(out, c.accepted ? c.path : "untouched") << c.name;
    }
}
