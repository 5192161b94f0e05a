// test-labels: render-gl
// The effect registry and Effect on a window whose program profiles a test
// chooses; the programs record what they are told.
#include "render/Effect.h"
#include "support/PreferencesEnvironment.h"
#include "support/RecordingWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace tesvara;

namespace {

// Checks what the effect registry holds, which technique Effect::create picks for a window, and
// which calls the programs of that effect receive. Where a choice is tested, the test fills
// ProfileWindow::profiles first, and Effect::create then gets FakePrograms from the window, or
// null for a profile that is not listed. Each FakeProgram appends one line per call to the
// ProgramLog inside the window, so the log shows the order across both programs of a pass. Because
// the log lives in the window, the window must outlive the effect.
const ::testing::Environment* const preferences =
    ::testing::AddGlobalTestEnvironment(new test::PreferencesEnvironment);

// One log serves the vertex and the fragment program of a window. Two separate logs would lose the
// order between them.
struct ProgramLog {
    std::vector<std::string> lines;
};

class FakeProgram : public GpuProgram {
public:
    FakeProgram(const GpuProgramDefinition& definition, ProgramLog* log) : definition_(definition), log_(log) {}
    // Shows that the effect deletes its programs. It writes to the log, so the log must still
    // exist at that moment.
    ~FakeProgram() override { log_->lines.push_back(definition_.profile + " deleted"); }

    void setParameter(const std::string& name, float x, float y, float z, float w) override
    {
        // std::to_string prints six decimals, so 0.5f is expected as "0.500000".
        log_->lines.push_back(definition_.profile + " " + name + " " + std::to_string(x) + " " + std::to_string(y)
                              + " " + std::to_string(z) + " " + std::to_string(w));
    }
    void setMatrixParameter(const std::string& name, const Matrix4& matrix) override
    {
        // One element is enough to recognise the matrix: translate(7, 0, 0) puts its 7 into m[12].
        log_->lines.push_back(definition_.profile + " matrix " + name + " " + std::to_string(matrix.m[12]));
    }
    void bind() override { log_->lines.push_back(definition_.profile + " bind"); }
    void unbind() override { log_->lines.push_back(definition_.profile + " unbind"); }

private:
    // A copy, so the profile can still be read in the destructor whatever became of the definition
    // passed in.
    GpuProgramDefinition definition_;
    // Not owned; points at the log member of the ProfileWindow that made this program.
    ProgramLog* log_;
};

class ProfileWindow : public test::RecordingWindow {
public:
    // Empty at first, so a new window supports no profile until a test fills this.
    std::set<std::string> profiles;
    ProgramLog log;

    bool supportsProgramProfile(const GpuProgramDefinition& definition) override
    {
        return profiles.count(definition.profile) > 0;
    }
    // Uses the same lookup as supportsProgramProfile, so the two answers agree. The caller takes
    // over the new program and has to delete it.
    GpuProgram* createGpuProgram(const GpuProgramDefinition& definition) override
    {
        return profiles.count(definition.profile) ? new FakeProgram(definition, &log) : nullptr;
    }
};

class EffectTest : public ::testing::Test {
protected:
    void SetUp() override { registerEffects(); }
};

// The result points into the registry and is not a copy. An unknown technique gives null.
const EffectTechnique* techniqueOf(const std::string& effect, const std::string& technique)
{
    for (const EffectTechnique& t : effectRegistry().at(effect).techniques)
        if (t.name == technique)
            return &t;
    return nullptr;
}

} // namespace

TEST_F(EffectTest, TheRegistryHoldsFourEffectsWithTheirTechniquesInOrder)
{
    registerEffects(); // a second run changes nothing
    const struct {
        const char* effect;
        std::vector<std::string> techniques;
    } expected[] = {
        {"VerticalGradient", {"Direct3D", "OpenGL"}},
        {"WallBg", {"Direct3D", "OpenGL"}},
        {"WallMotionBlur", {"Direct3D", "OpenGL_Nvidia", "OpenGL"}},
        {"WallSelection", {"Direct3D", "OpenGL_Nvidia", "OpenGL"}},
    };
    // With the lookups of four different names below, this size also rules out an effect that the
    // table does not list.
    ASSERT_EQ(effectRegistry().size(), 4u);
    for (const auto& e : expected) {
        std::vector<std::string> names;
        for (const EffectTechnique& t : effectRegistry().at(e.effect).techniques) {
            names.push_back(t.name);
            ASSERT_EQ(t.passes.size(), 1u) << e.effect;
            EXPECT_TRUE(t.passes[0].hasVertex && t.passes[0].hasFragment);
        }
        // Compares the order as well as the names. The order matters because the first supported
        // technique is the one that gets made.
        EXPECT_EQ(names, e.techniques) << e.effect;
    }
    // The OpenGL programs read their parameters from these registers.
    const EffectTechnique* background = techniqueOf("WallBg", "OpenGL");
    ASSERT_TRUE(background);
    const auto& vertex = background->passes[0].vertex;
    EXPECT_EQ(vertex.profile, "arbvp1");
    // The starts 1, 5 and 9 lie four apart, which leaves each 4x4 matrix four registers of four
    // floats.
    EXPECT_EQ(vertex.parameters.at("gViewInverse").first, 1);
    EXPECT_EQ(vertex.parameters.at("gWorldViewProjection").first, 5);
    EXPECT_EQ(vertex.parameters.at("gRotateAngle").first, 9);
    EXPECT_EQ(background->passes[0].fragment.parameters.at("gAlpha").second, 0);
    EXPECT_EQ(techniqueOf("WallMotionBlur", "OpenGL")->passes[0].vertex.parameters.at("gViewportSize").second, 1);
    EXPECT_EQ(techniqueOf("WallMotionBlur", "OpenGL_Nvidia")->passes[0].vertex.parameters.at("gViewportSize").second,
              0);
    const auto& selection = techniqueOf("WallSelection", "OpenGL")->passes[0];
    EXPECT_EQ(selection.vertex.parameters.at("gCenterPoint").second, 1);
    EXPECT_EQ(selection.fragment.parameters.at("gAlpha").second, 1);
    // Texts of the NV profiles carry their options.
    const std::string& nvText = techniqueOf("WallSelection", "OpenGL_Nvidia")->passes[0].fragment.text;
    EXPECT_NE(nvText.find("OPTION NV_fragment_program2;"), std::string::npos);
    // Searching backwards from position 0 can match only at the very start, so this is a "starts
    // with" test.
    EXPECT_EQ(nvText.rfind("!!ARBfp1.0", 0), 0u);
}

TEST_F(EffectTest, TheFirstSupportedTechniqueIsMade)
{
    // With all four profiles WallMotionBlur passes over Direct3D and takes OpenGL_Nvidia, which is
    // listed before OpenGL. WallBg has no OpenGL_Nvidia technique, so the same profiles give it
    // OpenGL, and vp40 with fp40 alone give it nothing.
    const struct {
        std::set<std::string> profiles;
        const char* effect;
        const char* technique; // null: no effect
    } cases[] = {
        {{"arbvp1", "arbfp1"}, "WallMotionBlur", "OpenGL"},
        {{"arbvp1", "arbfp1", "vp40", "fp40"}, "WallMotionBlur", "OpenGL_Nvidia"},
        {{"arbvp1", "arbfp1", "vp40", "fp40"}, "WallBg", "OpenGL"},
        {{"vp40", "fp40"}, "WallBg", nullptr},
        {{"arbvp1"}, "VerticalGradient", nullptr}, // every program of a pass must be supported
        {{}, "WallBg", nullptr},
        {{}, "WallSelection", nullptr},
        {{"arbvp1", "arbfp1"}, "NoSuchEffect", nullptr},
    };
    for (const auto& c : cases) {
        ProfileWindow window;
        window.profiles = c.profiles;
        // Declared after the window and so destroyed before it, while the log its programs write
        // to still exists.
        std::unique_ptr<Effect> effect(Effect::create(&window, c.effect));
        if (!c.technique) {
            EXPECT_FALSE(effect) << c.effect;
            continue;
        }
        ASSERT_TRUE(effect) << c.effect;
        EXPECT_EQ(effect->techniqueName(), c.technique);
        ASSERT_EQ(effect->passCount(), 1);
        EXPECT_TRUE(effect->pass(0).vertex && effect->pass(0).fragment);
    }
}

TEST_F(EffectTest, ParametersReachEveryProgramAndPassesBracketTheDraws)
{
    ProfileWindow window;
    window.profiles = {"arbvp1", "arbfp1"};
    std::unique_ptr<Effect> effect(Effect::create(&window, "WallBg"));
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->currentPass(), -1);
    // A set call makes one line per program, vertex first, and the components that were not given
    // arrive as 0.
    effect->setFloat("gAlpha", 0.5f);
    effect->setFloat2("gViewportSize", 2.0f, 3.0f);
    Matrix4 matrix;
    matrix.translate(7.0f, 0.0f, 0.0f);
    effect->setMatrix("gViewInverse", matrix);
    effect->beginPass(0);
    EXPECT_EQ(effect->currentPass(), 0);
    effect->endPass();
    EXPECT_EQ(effect->currentPass(), -1);
    effect->endPass(); // nothing active: nothing unbound
    effect->beginPass(1); // no such pass
    EXPECT_EQ(effect->currentPass(), -1);
    // Deletes the programs now, so that their "deleted" lines are in the log before it is
    // compared.
    effect.reset();
    const std::vector<std::string> expected = {
        "arbvp1 gAlpha 0.500000 0.000000 0.000000 0.000000",
        "arbfp1 gAlpha 0.500000 0.000000 0.000000 0.000000",
        "arbvp1 gViewportSize 2.000000 3.000000 0.000000 0.000000",
        "arbfp1 gViewportSize 2.000000 3.000000 0.000000 0.000000",
        "arbvp1 matrix gViewInverse 7.000000",
        "arbfp1 matrix gViewInverse 7.000000",
        "arbvp1 bind",
        "arbfp1 bind",
        "arbvp1 unbind",
        "arbfp1 unbind",
        "arbvp1 deleted",
        "arbfp1 deleted",
    };
    // Comparing the whole log also proves that the second endPass and beginPass(1) reached no
    // program.
    EXPECT_EQ(window.log.lines, expected);
}

TEST_F(EffectTest, AWindowWithoutProgramsMakesNoEffect)
{
    // The plain base window, without the two overrides that ProfileWindow adds.
    test::RecordingWindow window;
    for (const auto& entry : effectRegistry())
        EXPECT_FALSE(Effect::create(&window, entry.first)) << entry.first;
    EXPECT_FALSE(Effect::create(nullptr, "WallBg"));
}
