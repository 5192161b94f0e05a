// test-labels: browser-road
// The images the module's windows draw: the build lays them beside the
// module, the host names every one that is missing, and an icon the
// registry names as "MODULE-PATH,NUMBER" is found beside that module.
#include "host/ModuleImages.h"

#include "platform/shim/image/Image.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using namespace tesvara;
using namespace tesvara::host;

// An image that is there but has the wrong size fails too: each one is decoded and its width and
// height held against the table, so a resized picture needs its row changed with it.
TEST(ModuleImages, TheBuildLaysEveryImageBesideTheModuleAtItsSize)
{
    const std::string module = test::outputPath("libtesvara.so");
    EXPECT_TRUE(ModuleImages::missing(module).empty());
    const struct {
        const char* name;
        int width, height;
    } sizes[] = {
        {"launch.png", 92, 26},          {"launch.down.png", 92, 26},      {"return-normal.png", 196, 70},
        {"return-hover.png", 196, 70},   {"msg-notify.png", 228, 78},      {"msg-notify-hover.png", 228, 78},
        {"icon-2000.png", 24, 24},
    };
    for (const auto& size : sizes) {
        const std::unique_ptr<shim::Image> image = shim::Image::fromFile(test::outputPath(size.name));
        // Ends the test on an image that cannot be read, since the next lines go through the
        // pointer.
        ASSERT_TRUE(image) << size.name;
        EXPECT_EQ(image->width(), size.width) << size.name;
        EXPECT_EQ(image->height(), size.height) << size.name;
    }
}

TEST(ModuleImages, NamesEveryImageMissingBesideTheModule)
{
    test::TempDir folder;
    const std::string module = folder.file("libtesvara.so");
    std::ofstream(module) << "module";
    // With only the module in the folder, the answer is the whole list of names, in the same
    // order.
    EXPECT_EQ(ModuleImages::missing(module), ModuleImages::names());
    for (const std::string& name : ModuleImages::names()) {
        // These files hold no picture, yet count as present: missing() does not decode what it
        // finds. The second name left out must stay free for the mkdir below, which fails on an
        // existing file.
        if (name != "launch.png" && name != "return-hover.png")
            std::ofstream(folder.file(name)) << "image";
    }
    // A folder by the name is no image.
    ASSERT_EQ(::mkdir(folder.file("return-hover.png").c_str(), 0700), 0);
    EXPECT_EQ(ModuleImages::missing(module), (std::vector<std::string>{"launch.png", "return-hover.png"}));
}

TEST(ModuleImages, AnIconIsFoundBesideItsModule)
{
    // The number follows the last comma: "/a,b/libtesvara.so,7" gives folder "/a,b" and icon 7. No
    // comma, no digits, a stray letter, a sign or an empty module path gives an empty name.
    const struct {
        const wchar_t* text;
        const char* file;
    } cases[] = {
        {L"/opt/out/libtesvara.so,2000", "/opt/out/icon-2000.png"},
        {L"/a,b/libtesvara.so,7", "/a,b/icon-7.png"},
        {L"/opt/out/libtesvara.so", ""},
        {L"/opt/out/libtesvara.so,", ""},
        {L"/opt/out/libtesvara.so,20x0", ""},
        {L"/opt/out/libtesvara.so,-1", ""},
        {L",2000", ""},
        {L"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModuleImages::iconFile(c.text), c.file);
}
