// test-labels: render-gl browser-road
// The OpenGL probe's rules that need no driver: versions, the answer for
// other cards, the choice of multisampling, and the probe on a display
// without OpenGL (the null display), where even "all" draws in software.
#include "core/utils/Storage.h"
#include "platform/win/OpenGLProbe.h"
#include "platform/win/RenderBufferGL.h"
#include "platform/win/RenderMode.h"
#include "support/PlatformTesting.h"
#include "support/PreferencesEnvironment.h"

#include <gtest/gtest.h>

using namespace tesvara;

namespace {

const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new test::PreferencesEnvironment);

void setEffectsMode(const wchar_t* mode)
{
    ASSERT_TRUE(Storage::getInstance()->setValue(L"Prefs", L"LocalConfig", L"EffectsMode", mode));
}

} // namespace

TEST(OpenGLProbe, VersionTexts)
{
    const struct {
        const char* version;
        int major, minor;
        bool atLeast;
    } cases[] = {
        {"2.1.2 NVIDIA 169.21", 2, 0, true},
        {"2.0", 2, 0, true},
        {"1.5.8", 2, 0, false},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", 2, 0, true},
        {"3.0", 2, 1, true},
        {"2.0", 2, 1, false},
        {"10.0", 9, 9, true},
        {"2", 2, 0, false},       // one number only
        {"", 1, 0, false},
        {"OpenGL ES 3.2", 1, 0, false},
        {".5", 0, 0, false},
        {nullptr, 0, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(glVersionTextAtLeast(c.version, c.major, c.minor), c.atLeast)
            << (c.version ? c.version : "(null)") << " >= " << c.major << "." << c.minor;
}

TEST(OpenGLProbe, OnlyAnNvidiaCardOfTheEffectsFamiliesWithVersion2AndVp40Qualifies)
{
    // The profile sets are filled by probes and never cleared: this program
    // runs no real probe, so what it adds here is all they hold.
    EXPECT_FALSE(openGLProbeAnswer("NVIDIA Corporation", "GeForce 8800 GTX/PCI/SSE2", "2.1.2"))
        << "no vp40 yet";
    addProgramProfiles("GL_ARB_vertex_program GL_ARB_fragment_program GL_NV_vertex_program3 "
                       "GL_NV_fragment_program2");
    EXPECT_EQ(vertexProgramProfiles(), (std::set<std::string>{"arbvp1", "vp40"}));
    EXPECT_EQ(fragmentProgramProfiles(), (std::set<std::string>{"arbfp1", "fp40"}));
    const struct {
        const char* vendor;
        const char* renderer;
        const char* version;
        bool answer;
    } cases[] = {
        {"NVIDIA Corporation", "GeForce 8800 GTX/PCI/SSE2", "2.1.2 NVIDIA 169.21", true},
        {"NVIDIA Corporation", "GeForce 8800 GTX/PCI/SSE2", "1.5.8 NVIDIA 169.21", false},
        {"NVIDIA Corporation", "GeForce 9800 GT", "3.3.0", true},
        {"NVIDIA Corporation", "GeForce 8800M GTS", "2.1", true},
        {"NVIDIA Corporation", "GeForce 7800 GTX", "2.1", false},
        {"NVIDIA Corporation", "GeForce GTX8800", "2.1", false}, // not a word of its own
        {"NVIDIAX", "GeForce 8800", "2.1", false},
        {"Mesa/X.org", "llvmpipe (LLVM 15.0.6, 256 bits)", "4.5", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(openGLProbeAnswer(c.vendor, c.renderer, c.version), c.answer) << c.renderer << " " << c.version;
}

TEST(OpenGLProbe, ExtensionsAreMatchedAsWholeNames)
{
    const char* list = "GL_EXT_framebuffer_object GL_EXT_framebuffer_multisample_blit_scaled GL_ARB_vertex_program";
    EXPECT_TRUE(extensionListHas(list, "GL_EXT_framebuffer_object"));
    EXPECT_TRUE(extensionListHas(list, "GL_ARB_vertex_program"));
    EXPECT_FALSE(extensionListHas(list, "GL_EXT_framebuffer_multisample"));
    EXPECT_FALSE(extensionListHas(list, "GL_EXT_framebuffer"));
    EXPECT_FALSE(extensionListHas(nullptr, "GL_ARB_vertex_program"));
    EXPECT_FALSE(extensionListHas(list, ""));
}

TEST(OpenGLProbe, MultisamplingTakesTheBestCoverageModeOrTwoSamples)
{
    const std::string plain = "GL_EXT_framebuffer_blit GL_EXT_framebuffer_multisample";
    const std::string nv = plain + " GL_NV_framebuffer_multisample_coverage";
    const struct {
        std::string extensions;
        int maxSamples;
        std::vector<std::pair<int, int>> modes;
        int coverage, colour;
    } cases[] = {
        {nv, 8, {{8, 4}, {16, 4}}, 16, 4},
        {nv, 8, {{16, 4}, {8, 4}}, 16, 4},
        {nv, 8, {{4, 4}, {8, 8}}, 0, 2}, // no mode with fewer colour than coverage samples
        {nv, 8, {}, 0, 2},
        {nv, 1, {}, 0, 0},
        {plain, 8, {{16, 4}}, 0, 2}, // modes count only with the NV extension
        {plain, 4, {}, 0, 2},
        {plain, 2, {}, 0, 2},
        {plain, 1, {}, 0, 0}, // two samples are more than the driver allows
        {plain, 0, {}, 0, 0},
        {"GL_EXT_framebuffer_multisample", 8, {}, 0, 0}, // no blit to resolve with
        {"GL_EXT_framebuffer_blit", 8, {}, 0, 0},
        {"", 8, {}, 0, 0},
    };
    for (const auto& c : cases) {
        const MultisampleChoice choice = chooseMultisample(c.extensions, c.maxSamples, c.modes);
        EXPECT_EQ(choice.coverageSamples, c.coverage) << c.extensions << " max " << c.maxSamples;
        EXPECT_EQ(choice.colourSamples, c.colour) << c.extensions << " max " << c.maxSamples;
    }
}

TEST(OpenGLProbe, WithoutOpenGLNotEvenThePreferenceQualifies)
{
    // The null display has no OpenGL: the probe makes no context, and "all"
    // cannot give the window one.
    test::ScopedEnv allowed("TESVARA_SOFTWARE_RENDERING", "0");
    bool answer = true;
    bool contextMade = true;
    EXPECT_EQ(probeOpenGL(&answer, &contextMade), "");
    EXPECT_TRUE(answer) << "left untouched";
    EXPECT_FALSE(contextMade);
    for (const wchar_t* mode : {L"all", L"ALL", L"auto"}) {
        setEffectsMode(mode);
        EXPECT_FALSE(probeOpenGLMode()) << mode;
        chooseRenderMode(true);
        EXPECT_EQ(renderMode(), renderModeSoftware) << mode;
    }
}
