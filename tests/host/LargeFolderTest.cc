// test-labels: failures-shown browser-road
// A folder of a couple of thousand pictures, opened with `open` and shown with
// `button` run after run: the button's wait must see the folder's pictures
// every time, never an idle moment before they arrive.
#include "support/Fixtures.h"
#include "support/HostRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace tesvara::test;

namespace {

const std::string kHost = outputPath("tesvara-host");

constexpr int kPictures = 2000;
constexpr int kRuns = 4;

void writePictures(const TempDir& folder)
{
    const std::vector<uint8_t> picture = encodeSolidJpeg(64, 48, Rgba{60, 120, 200});
    for (int i = 0; i < kPictures; ++i) {
        std::ofstream(folder.file("picture " + std::to_string(i) + ".jpg"), std::ios::binary)
            .write(reinterpret_cast<const char*>(picture.data()), static_cast<std::streamsize>(picture.size()));
    }
}

} // namespace

TEST(LargeFolder, OpenAndButtonShowItsPicturesEveryRun)
{
    TempDir pictures;
    writePictures(pictures);
    ScratchHome home;
    std::string errors;
    ASSERT_TRUE(home.startOnce(kHost, &errors)) << errors;
    const std::string script = home.file("folder.script");
    std::ofstream(script) << "open file://" << pictures.path() << "/\nbutton\n";
    for (int turn = 1; turn <= kRuns; ++turn) {
        SCOPED_TRACE("run " + std::to_string(turn));
        const ErrorsOfRun run = runForErrors({kHost, "--headless", "--script", script}, home.environment());
        EXPECT_EQ(run.status, 0) << run.errors;
    }
}
