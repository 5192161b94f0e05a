// The programs of the built-in effects. Every technique of an effect
// computes the same picture:
//
// "VerticalGradient": grey g = 0.06 + 0.1 v, times gAlpha.
// "WallBg": a lit band across the wall's plane (light turned by
//   gRotateAngle about the vertical axis), dark grey elsewhere.
// "WallMotionBlur": a 9-tap horizontal blur of texture 0, taps
//   2 gWallSpeed pixels apart for a texture as wide as the viewport.
// "WallSelection": the average of 64 samples on the way from the texel to
//   gCenterPoint, brightened (2 S^1.5) as a glow, times gAlpha.
//
// The "OpenGL" texts are what the OpenGL back end runs. The "OpenGL_Nvidia"
// texts are the same programs under the NV options and the "Direct3D" texts
// are shader assembly for that back end; neither can be tried on this
// platform (no NVIDIA program extensions, no Direct3D).
//
// Render buffers hold their rows bottom-up in OpenGL, so the OpenGL
// selection program takes gCenterPoint (given top-down) upside down.
#include "render/Effect.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace tesvara {

namespace {

// Weights of the centre tap and of the taps 1 to 4 steps away on either side. They stand in the
// ratio 1 : 0.9 : 0.55 : 0.18 : 0.1, divided by 1 + 2 (0.9 + 0.55 + 0.18 + 0.1) = 4.46, so that
// all nine taps add up to 1 and the blur keeps the picture's brightness. A changed weight means
// dividing all of them again.
const double blurWeights[5] = {0.22421524, 0.20179372, 0.12331839, 0.040358745, 0.022421524};
// The programs divide their sum by this count through the literal 0.015625 = 1/64, which has to
// change with it. selectionFactor depends on it too: its last factor, 0.55, belongs to k = 63.
const int selectionSamples = 64;

// Writes a constant for a program text with nine significant digits, enough to bring back the same
// single-precision value.
std::string number(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", value);
    std::string text = buffer;
    // %.9g drops the point from whole numbers, so 1 comes out as "1" and is made "1.0", and -3
    // becomes "-3.0". A text with an exponent, such as "1e-05", is left as it is.
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

// The factor of sample k on the way to the centre, 1 down to 0.55; the ARB
// programs use it rounded down to a multiple of 1/2048.
double selectionFactor(int k, bool rounded)
{
    // k = 0 gives 1, the texel itself, and k = 63 gives 1 - 63/140 = 0.55, so the samples cover a
    // little less than half of the way to the centre.
    const double f = 1.0 - k / 140.0;
    // For k = 1 the exact factor is 0.992857; times 2048 that is 2033.37, so the rounded one is
    // 2033/2048 = 0.992675781.
    return rounded ? std::floor(f * 2048.0) / 2048.0 : f;
}

// Bundles a program's profile, text and parameter registers. The profile is what Effect::create
// asks the window about. The registers must agree with the text, since nothing here compares the
// two; a name listed twice keeps its last entry.
GpuProgramDefinition program(const char* profile, const std::string& text,
                             std::initializer_list<std::pair<const char*, GpuParameterRegisters>> parameters)
{
    GpuProgramDefinition definition;
    definition.profile = profile;
    definition.text = text;
    for (const auto& parameter : parameters)
        definition.parameters[parameter.first] = parameter.second;
    return definition;
}

// Makes a technique of a single pass with both programs present. Every built-in effect is put
// together this way, so a caller needs just beginPass(0).
EffectTechnique technique(const char* name, const GpuProgramDefinition& vertex, const GpuProgramDefinition& fragment)
{
    EffectPassDefinition pass;
    pass.hasVertex = pass.hasFragment = true;
    pass.vertex = vertex;
    pass.fragment = fragment;
    EffectTechnique result;
    result.name = name;
    result.passes.push_back(pass);
    return result;
}

// Puts the index in the first field and -1 in the second. The vertex parameters of "WallBg" are
// registered this way, the parameters of all other programs here through second.
GpuParameterRegisters first(int index)
{
    return GpuParameterRegisters{index, -1};
}

GpuParameterRegisters second(int index)
{
    return GpuParameterRegisters{-1, index};
}

// "!!ARBvp1.0" with the NV option for the vp40 profile.
std::string vertexHeader(bool nvidia)
{
    // The "!!ARB" line has to open the text and an OPTION has to come before the first statement,
    // so callers append their declarations to this header and put nothing in front of it.
    return nvidia ? "!!ARBvp1.0\nOPTION NV_vertex_program3;\n" : "!!ARBvp1.0\n";
}

// The fragment counterpart of vertexHeader, paired with the fp40 profile when nvidia is set.
std::string fragmentHeader(bool nvidia)
{
    return nvidia ? "!!ARBfp1.0\nOPTION NV_fragment_program2;\n" : "!!ARBfp1.0\n";
}

// --- OpenGL texts -------------------------------------------------------------

const char* gradientVertexArb = "!!ARBvp1.0\n"
                                "MOV result.position, vertex.position;\n"
                                "MOV result.texcoord[0], vertex.texcoord[0];\n"
                                "END\n";

// MAD writes the grey to all four components, so w is set to 1 before the last multiplication.
// That one scales colour and alpha together, giving premultiplied output: v = 0.5 makes grey 0.11,
// and with gAlpha 0.5 the result is (0.055, 0.055, 0.055, 0.5).
const char* gradientFragmentArb = "!!ARBfp1.0\n"
                                  "PARAM alpha = program.local[0];\n"
                                  "TEMP c;\n"
                                  "MAD c, fragment.texcoord[0].y, 0.1, 0.06;\n"
                                  "MOV c.w, 1.0;\n"
                                  "MUL result.color, c, alpha.x;\n"
                                  "END\n";

// Position by gWorldViewProjection (rows in local 5 to 8); light direction
// (sin, 0, cos) of gRotateAngle by their series (vertex programs have no
// sine); view direction from the eye, the translation held in the fourth
// components of gViewInverse's first three registers (local 1 to 3).
const char* wallBgVertexArb = "!!ARBvp1.0\n"
                              "PARAM viewInverse[4] = { program.local[1..4] };\n"
                              "PARAM wvp[4] = { program.local[5..8] };\n"
                              "PARAM angle = program.local[9];\n"
                              "TEMP x2, sine, cosine, v;\n"
                              "DP4 result.position.x, wvp[0], vertex.position;\n"
                              "DP4 result.position.y, wvp[1], vertex.position;\n"
                              "DP4 result.position.z, wvp[2], vertex.position;\n"
                              "DP4 result.position.w, wvp[3], vertex.position;\n"
                              "MOV result.texcoord[0], vertex.texcoord[0];\n"
                              "MUL x2.x, angle.x, angle.x;\n"
                              "MAD sine.x, x2.x, -0.0238095238, 1.0;\n"
                              "MUL sine.x, sine.x, x2.x;\n"
                              "MAD sine.x, sine.x, -0.05, 1.0;\n"
                              "MUL sine.x, sine.x, x2.x;\n"
                              "MAD sine.x, sine.x, -0.166666667, 1.0;\n"
                              "MUL sine.x, sine.x, angle.x;\n"
                              "MAD cosine.x, x2.x, -0.0178571429, 1.0;\n"
                              "MUL cosine.x, cosine.x, x2.x;\n"
                              "MAD cosine.x, cosine.x, -0.0333333333, 1.0;\n"
                              "MUL cosine.x, cosine.x, x2.x;\n"
                              "MAD cosine.x, cosine.x, -0.0833333333, 1.0;\n"
                              "MUL cosine.x, cosine.x, x2.x;\n"
                              "MAD cosine.x, cosine.x, -0.5, 1.0;\n"
                              "MOV v, 0.0;\n"
                              "MOV v.x, sine.x;\n"
                              "MOV v.z, cosine.x;\n"
                              "MOV result.texcoord[1], v;\n"
                              "MOV v.x, viewInverse[0].w;\n"
                              "MOV v.y, viewInverse[1].w;\n"
                              "MOV v.z, viewInverse[2].w;\n"
                              "ADD v.xyz, v, -vertex.position;\n"
                              "MOV v.w, 0.0;\n"
                              "MOV result.texcoord[2], v;\n"
                              "END\n";

// t = 1 - v. e holds the steps' clamped ramps, h the smoothed steps.
const char* wallBgFragmentBody =
    "PARAM alpha = program.local[0];\n"
    "PARAM N = {0.0, 0.19611613, -0.98058069, 0.0};\n"
    "PARAM up = {0.0, 1.0, 0.0, 0.0};\n"
    "PARAM powers = {0.9, 20.0, 0.0, 0.0};\n"
    "TEMP tu, e, h, k, L, D, V, H, r, m, col;\n"
    "ADD tu.x, 1.0, -fragment.texcoord[0].y;\n"
    "MOV tu.y, fragment.texcoord[0].x;\n"
    "MAD_SAT e, tu.x, {6.25, 5.0, 6.25, 2.42659549}, {-2.36875, -4.0, -2.75, -1.42659549};\n"
    "MAD h, e, -2.0, 3.0;\n"
    "MUL h, h, e;\n"
    "MUL h, h, e;\n"
    "ADD r.x, 1.0, -h.y;\n"
    "MUL r.x, r.x, h.x;\n"
    "MAD k.x, r.x, 0.8, 0.2;\n"
    "ADD r.y, 1.0, -h.w;\n"
    "MUL m.x, h.z, r.y;\n"
    "MAD_SAT e, tu.y, {3.03030303, 3.03030303, 0.0, 0.0}, {0.0, -2.03030303, 0.0, 0.0};\n"
    "MAD h, e, -2.0, 3.0;\n"
    "MUL h, h, e;\n"
    "MUL h, h, e;\n"
    "MUL m.x, m.x, h.x;\n"
    "ADD r.z, 1.0, -h.y;\n"
    "MUL m.x, m.x, r.z;\n"
    "POW m.x, m.x, powers.x;\n"
    "DP3 r.w, fragment.texcoord[1], fragment.texcoord[1];\n"
    "RSQ r.w, r.w;\n"
    "MUL L.xyz, fragment.texcoord[1], r.w;\n"
    "ADD L.xyz, L, -up;\n"
    "MAD D.xyz, L, k.x, up;\n"
    "DP3 r.w, D, D;\n"
    "RSQ r.w, r.w;\n"
    "MUL D.xyz, D, r.w;\n"
    "DP3 r.w, fragment.texcoord[2], fragment.texcoord[2];\n"
    "RSQ r.w, r.w;\n"
    "MUL V.xyz, fragment.texcoord[2], r.w;\n"
    "ADD H.xyz, V, -N;\n"
    "DP3 r.w, H, H;\n"
    "RSQ r.w, r.w;\n"
    "MUL H.xyz, H, r.w;\n"
    "DP3 r.x, N, D;\n"
    "MAX r.y, -r.x, 0.0;\n"
    "DP3 r.z, D, H;\n"
    "MAX r.z, r.z, 0.0;\n"
    "POW r.z, r.z, powers.y;\n"
    "CMP r.z, r.x, r.z, 0.0;\n"
    "MAD col.x, r.y, 0.192, 0.048;\n"
    "MAD col.x, r.z, 0.1, col.x;\n"
    "MAD col.z, r.y, 0.12, 0.12;\n"
    "MAD col.z, r.z, 0.09, col.z;\n"
    "ADD col.xz, col, -0.07;\n"
    "MAD col.xz, col, m.x, 0.07;\n"
    "MOV col.y, col.x;\n"
    "MOV col.w, 1.0;\n"
    "MUL result.color, col, alpha.x;\n"
    "END\n";

// texcoord[1].x = 2 / viewport width.
std::string blurVertex(bool nvidia, int viewportRegister)
{
    // The position passes through with w set to 1, so the quad must be given in clip coordinates.
    // viewportRegister has to be the register that builtInEffects lists for gViewportSize, and the
    // width must be set to a nonzero value before drawing, because RCP divides by it. A width of
    // 1200 gives 2 / 1200 = 0.00166667 at every vertex, hence the same value at every fragment.
    return vertexHeader(nvidia) + "PARAM viewport = program.local[" + std::to_string(viewportRegister)
        + "];\n"
          "TEMP p, r;\n"
          "MOV p, vertex.position;\n"
          "MOV p.w, 1.0;\n"
          "MOV result.position, p;\n"
          "MOV result.texcoord[0], vertex.texcoord[0];\n"
          "MOV r, 0.0;\n"
          "RCP r.x, viewport.x;\n"
          "MUL r.x, r.x, 2.0;\n"
          "MOV result.texcoord[1], r;\n"
          "END\n";
}

// Builds the blur as straight-line code, one texture read per tap. s.x is the distance between
// taps in texture coordinates: gWallSpeed 3 on a viewport 1200 wide gives 3 * 2 / 1200 = 0.005, or
// 6 pixels, so the outermost taps lie 24 pixels away. At speed 0 all taps read the same texel and
// the picture stays as it was.
std::string blurFragment(bool nvidia)
{
    // The centre tap starts the sum with MUL, since sum holds no value yet; the later taps add to
    // it with MAD.
    std::string text = fragmentHeader(nvidia)
        + "PARAM speed = program.local[0];\n"
          "TEMP s, coord, texel, sum;\n"
          "MUL s.x, speed.x, fragment.texcoord[1].x;\n"
          "MOV coord, fragment.texcoord[0];\n"
          "TEX texel, coord, texture[0], 2D;\n"
          "MUL sum, texel, "
        + number(blurWeights[0]) + ";\n";
    for (int k = 1; k <= 4; ++k) {
        // Runs for sign 1 and then -1, so the taps k steps to the right and to the left share one
        // weight.
        for (int sign = 1; sign >= -1; sign -= 2) {
            // Each offset is taken from fragment.texcoord[0].x and not from coord.x, which still
            // holds the previous tap's place. coord.y keeps the value copied before the loop.
            text += "MAD coord.x, s.x, " + number(sign * k) + ", fragment.texcoord[0].x;\n";
            text += "TEX texel, coord, texture[0], 2D;\n";
            text += "MAD sum, texel, " + number(blurWeights[k]) + ", sum;\n";
        }
    }
    return text + "MOV result.color, sum;\nEND\n";
}

// Passes position and texture coordinate through with w set to 1, as blurVertex does, so the quad
// must be given in clip coordinates. The sampling is left entirely to selectionFragment.
std::string selectionVertex(bool nvidia)
{
    return vertexHeader(nvidia)
        + "TEMP p;\n"
          "MOV p, vertex.position;\n"
          "MOV p.w, 1.0;\n"
          "MOV result.position, p;\n"
          "MOV result.texcoord[0], vertex.texcoord[0];\n"
          "END\n";
}

// Averages samples on the line from the texel to the centre. c is the centre with y turned over
// and d the vector from c to the texel, so c + d * factor is the texel at factor 1 and moves
// towards the centre as the factor falls. With the centre at x = 0.5 and the texel at 0.9, d.x is
// 0.4 and the last sample lies at 0.5 + 0.4 * 0.5498 = 0.72.
std::string selectionFragment(bool nvidia)
{
    std::string text = fragmentHeader(nvidia)
        + "PARAM centre = program.local[0];\n"
          "PARAM alpha = program.local[1];\n"
          "PARAM power = {1.5, 0.0, 0.0, 0.0};\n"
          "TEMP c, d, coord, texel, sum, r;\n"
          "MOV c, centre;\n"
          "ADD c.y, 1.0, -centre.y;\n"
          "ADD d, fragment.texcoord[0], -c;\n"
          "MOV coord, 0.0;\n"
          "MOV sum, 0.0;\n";
    // The loop is unrolled into the text, because the base ARB fragment language has no loops.
    // Each round adds three instructions, one of them a texture read.
    for (int k = 0; k < selectionSamples; ++k) {
        // MAD writes x and y alone; z and w of coord keep the 0 they were given before the loop.
        text += "MAD coord.xy, d, " + number(selectionFactor(k, true)) + ", c;\n";
        text += "TEX texel, coord, texture[0], 2D;\n";
        text += "ADD sum, sum, texel;\n";
    }
    // POW works on a single component, hence four of them. Doubling and clipping leave out w, so
    // alpha becomes S^1.5 alone. An average of 0.25 gives 2 * 0.125 = 0.25 and stays as it is,
    // darker values get darker, and 0.64 gives 2 * 0.512 = 1.024, which MIN cuts to 1. The
    // multiplication by gAlpha comes last, so that fading scales the clipped glow evenly.
    return text
        + "MUL sum, sum, 0.015625;\n"
          "POW r.x, sum.x, power.x;\n"
          "POW r.y, sum.y, power.x;\n"
          "POW r.z, sum.z, power.x;\n"
          "POW r.w, sum.w, power.x;\n"
          "MUL r.xyz, r, 2.0;\n"
          "MIN r.xyz, r, 1.0;\n"
          "MUL result.color, r, alpha.x;\n"
          "END\n";
}

// --- Direct3D texts -------------------------------------------------------------

const char* gradientVertexD3D = "vs_2_0\n"
                                "dcl_position v0\n"
                                "dcl_texcoord v1\n"
                                "mov oPos, v0\n"
                                "mov oT0, v1\n";

// Same sums as gradientFragmentArb, with the numbers in c1 because the instructions take registers
// and no literals. c0 is left to gAlpha, the register builtInEffects lists for it.
const char* gradientPixelD3D = "ps_2_0\n"
                               "def c1, 0.1, 0.06, 1.0, 0.0\n"
                               "dcl t0.xy\n"
                               "mad r0, t0.y, c1.x, c1.y\n"
                               "mov r0.w, c1.z\n"
                               "mul r0, r0, c0.x\n"
                               "mov oC0, r0\n";

// gViewInverse c0-c3, gWorldViewProjection c4-c7, gRotateAngle c8.
const char* wallBgVertexD3D = "vs_2_x\n"
                              "def c9, 0.159154943, 0.5, 6.28318531, -3.14159265\n"
                              "dcl_position v0\n"
                              "dcl_texcoord v1\n"
                              "dp4 oPos.x, v0, c4\n"
                              "dp4 oPos.y, v0, c5\n"
                              "dp4 oPos.z, v0, c6\n"
                              "dp4 oPos.w, v0, c7\n"
                              "mov oT0, v1\n"
                              "mad r0.x, c8.x, c9.x, c9.y\n"
                              "frc r0.x, r0.x\n"
                              "mad r0.x, r0.x, c9.z, c9.w\n"
                              "sincos r1.xy, r0.x\n"
                              "mov r2, c9.w\n"
                              "mov r2.x, r1.y\n"
                              "mov r2.y, c8.w\n"
                              "mov r2.z, r1.x\n"
                              "mov oT1, r2\n"
                              "mov r3.x, c0.w\n"
                              "mov r3.y, c1.w\n"
                              "mov r3.z, c2.w\n"
                              "add r3.xyz, r3, -v0\n"
                              "mov r3.w, c8.w\n"
                              "mov oT2, r3\n";

// Follows wallBgFragmentBody step by step. With t = 1 - v, r1 holds clamped ramps, the first
// rising from t = 0.379 to 0.539, and r2 smooths each as e * e * (3 - 2 e). r3.x mixes the turned
// light with the up vector c10; r3.y masks the band, fading out over u 0 to 0.33 and 0.67 to 1.
// Where the mask is 0 the colour is grey 0.07. cmp takes its first choice when r8.x >= 0 and the
// ARB CMP when r.x < 0, so the two texts list the choices in opposite order.
const char* wallBgPixelD3D = "ps_2_x\n"
                             "def c1, 6.25, 5.0, 6.25, 2.42659549\n"
                             "def c2, -2.36875, -4.0, -2.75, -1.42659549\n"
                             "def c3, 3.03030303, 3.03030303, 0.0, 0.0\n"
                             "def c4, 0.0, -2.03030303, 0.0, 0.0\n"
                             "def c5, 0.0, 0.19611613, -0.98058069, 0.0\n"
                             "def c6, 1.0, -2.0, 3.0, 0.9\n"
                             "def c7, 0.8, 0.2, 20.0, 0.07\n"
                             "def c8, 0.192, 0.048, 0.1, 0.0\n"
                             "def c9, 0.12, 0.12, 0.09, 0.0\n"
                             "def c10, 0.0, 1.0, 0.0, 0.0\n"
                             "dcl t0.xy\n"
                             "dcl t1.xyz\n"
                             "dcl t2.xyz\n"
                             "add r0.x, c6.x, -t0.y\n"
                             "mad_sat r1, r0.x, c1, c2\n"
                             "mad r2, r1, c6.y, c6.z\n"
                             "mul r2, r2, r1\n"
                             "mul r2, r2, r1\n"
                             "add r3.x, c6.x, -r2.y\n"
                             "mul r3.x, r3.x, r2.x\n"
                             "mad r3.x, r3.x, c7.x, c7.y\n"
                             "add r3.y, c6.x, -r2.w\n"
                             "mul r3.y, r3.y, r2.z\n"
                             "mad_sat r1, t0.x, c3, c4\n"
                             "mad r2, r1, c6.y, c6.z\n"
                             "mul r2, r2, r1\n"
                             "mul r2, r2, r1\n"
                             "mul r3.y, r3.y, r2.x\n"
                             "add r3.z, c6.x, -r2.y\n"
                             "mul r3.y, r3.y, r3.z\n"
                             "pow r3.y, r3.y, c6.w\n"
                             "nrm r4.xyz, t1\n"
                             "add r4.xyz, r4, -c10\n"
                             "mad r4.xyz, r4, r3.x, c10\n"
                             "nrm r5.xyz, r4\n"
                             "nrm r6.xyz, t2\n"
                             "add r6.xyz, r6, -c5\n"
                             "nrm r7.xyz, r6\n"
                             "dp3 r8.x, c5, r5\n"
                             "max r8.y, -r8.x, c8.w\n"
                             "dp3 r8.z, r5, r7\n"
                             "max r8.z, r8.z, c8.w\n"
                             "pow r8.z, r8.z, c7.z\n"
                             "cmp r8.z, r8.x, c8.w, r8.z\n"
                             "mad r9.x, r8.y, c8.x, c8.y\n"
                             "mad r9.x, r8.z, c8.z, r9.x\n"
                             "mad r9.z, r8.y, c9.x, c9.y\n"
                             "mad r9.z, r8.z, c9.z, r9.z\n"
                             "add r9.xz, r9, -c7.w\n"
                             "mad r9.xz, r9, r3.y, c7.w\n"
                             "mov r9.y, r9.x\n"
                             "mov r9.w, c6.x\n"
                             "mul r9, r9, c0.x\n"
                             "mov oC0, r9\n";

// gViewportSize c0 (vertex), gWallSpeed c0 (pixel).
const char* blurVertexD3D = "vs_2_0\n"
                            "def c1, 2.0, 0.0, 0.0, 0.0\n"
                            "dcl_position v0\n"
                            "dcl_texcoord v1\n"
                            "mov oPos, v0\n"
                            "mov oT0, v1\n"
                            "rcp r0.x, c0.x\n"
                            "mul r0.x, r0.x, c1.x\n"
                            "mov r0.yzw, c1.y\n"
                            "mov oT1, r0\n";

// Writes the nine taps of blurFragment in shader assembly. Weights and offsets are packed into c1
// to c3, with c0 left to gWallSpeed: c1 holds the weights 0 to 3, c2 the weight 4 followed by the
// offsets 1, 2 and 3, and c3.x the offset 4.
std::string blurPixelD3D()
{
    std::string text = "ps_2_0\n"
                       "def c1, "
        + number(blurWeights[0]) + ", " + number(blurWeights[1]) + ", " + number(blurWeights[2]) + ", "
        + number(blurWeights[3])
        + "\n"
          "def c2, "
        + number(blurWeights[4])
        + ", 1.0, 2.0, 3.0\n"
          "def c3, 4.0, 0.0, 0.0, 0.0\n"
          "dcl t0.xy\n"
          "dcl t1.x\n"
          "dcl_2d s0\n"
          "mul r0.x, c0.x, t1.x\n"
          "texld r1, t0, s0\n"
          "mul r2, r1, c1.x\n";
    // Parallel to weights: entry k names the registers for the taps k + 1 steps away. Entry 0 is
    // c2.y = 1.0 with c1.y = blurWeights[1], entry 3 is c3.x = 4.0 with c2.x = blurWeights[4]. A
    // change in the def lines above has to be repeated in both arrays.
    const char* offsets[4] = {"c2.y", "c2.z", "c2.w", "c3.x"};
    const char* weights[4] = {"c1.y", "c1.z", "c1.w", "c2.x"};
    for (int k = 0; k < 4; ++k) {
        // r3 is loaded from t0 afresh for each tap, since mad replaces its x and texld needs the y
        // as well.
        text += std::string("mov r3, t0\nmad r3.x, r0.x, ") + offsets[k] + ", t0.x\ntexld r1, r3, s0\nmad r2, r1, "
            + weights[k] + ", r2\n";
        // The tap on the other side negates the offset register in the instruction, so no negative
        // constants are stored.
        text += std::string("mov r3, t0\nmad r3.x, r0.x, -") + offsets[k] + ", t0.x\ntexld r1, r3, s0\nmad r2, r1, "
            + weights[k] + ", r2\n";
    }
    return text + "mov oC0, r2\n";
}

// Hands on position and texture coordinate unchanged, so here too the quad must come in clip
// coordinates.
const char* selectionVertexD3D = "vs_2_x\n"
                                 "dcl_position v0\n"
                                 "dcl_texcoord v1\n"
                                 "mov oPos, v0\n"
                                 "mov oT0, v1\n";

// gCenterPoint c0, gAlpha c1.
std::string selectionPixelD3D()
{
    // The centre is subtracted as given, without the turned y of the OpenGL text. The sum r2 is
    // cleared by loading 1 and subtracting it from itself, since c2 has no zero component.
    std::string text = "ps_2_x\n"
                       "def c2, 0.015625, 1.5, 2.0, 1.0\n"
                       "dcl t0.xy\n"
                       "dcl_2d s0\n"
                       "add r0.xy, t0, -c0\n"
                       "mov r2, c2.w\n"
                       "add r2, r2, -r2\n";
    for (int k = 0; k < selectionSamples; ++k) {
        text += "def c" + std::to_string(3 + k) + ", " + number(selectionFactor(k, false)) + ", 0.0, 0.0, 0.0\n";
        text += "mad r1.xy, r0, c" + std::to_string(3 + k) + ".x, c0\n";
        text += "texld r3, r1, s0\nadd r2, r2, r3\n";
    }
    // The same ending as in selectionFragment: c2.x is the 1/64 of the average, c2.y the power,
    // c2.z the doubling and c2.w the upper limit.
    return text
        + "mul r2, r2, c2.x\n"
          "pow r4.x, r2.x, c2.y\n"
          "pow r4.y, r2.y, c2.y\n"
          "pow r4.z, r2.z, c2.y\n"
          "pow r4.w, r2.w, c2.y\n"
          "mul r4.xyz, r4, c2.z\n"
          "min r4.xyz, r4, c2.w\n"
          "mul r4, r4, c1.x\n"
          "mov oC0, r4\n";
}

} // namespace

// Assembles the definitions that registerEffects stores. The order of the push_back calls decides
// which technique Effect::create prefers: "Direct3D" comes first, then "OpenGL_Nvidia" where an
// effect has one, and "OpenGL" last. Each register number must match the program's text, where
// parameter n is read as program.local[n] or cn.
std::vector<EffectDefinition> builtInEffects()
{
    std::vector<EffectDefinition> effects;

    EffectDefinition gradient;
    gradient.name = "VerticalGradient";
    // The vertex program takes no parameters, hence the empty list; gAlpha goes to the fragment
    // program alone.
    gradient.techniques.push_back(technique("Direct3D", program("vs_2_0", gradientVertexD3D, {}),
                                            program("ps_2_0", gradientPixelD3D, {{"gAlpha", second(0)}})));
    gradient.techniques.push_back(technique("OpenGL", program("arbvp1", gradientVertexArb, {}),
                                            program("arbfp1", gradientFragmentArb, {{"gAlpha", second(0)}})));
    effects.push_back(gradient);

    EffectDefinition background;
    background.name = "WallBg";
    // A matrix fills four registers from its index on, so gViewInverse at 0 takes c0 to c3,
    // gWorldViewProjection starts at 4 and gRotateAngle follows at 8.
    background.techniques.push_back(technique(
        "Direct3D",
        program("vs_2_x", wallBgVertexD3D,
                {{"gViewInverse", first(0)}, {"gWorldViewProjection", first(4)}, {"gRotateAngle", first(8)}}),
        program("ps_2_x", wallBgPixelD3D, {{"gAlpha", second(0)}})));
    // All vertex registers lie one higher than in the Direct3D text: the ARB program reads the
    // matrices from local 1 to 4 and 5 to 8 and the angle from 9. The fragment header is added
    // here because wallBgFragmentBody starts after it.
    background.techniques.push_back(technique(
        "OpenGL",
        program("arbvp1", wallBgVertexArb,
                {{"gViewInverse", first(1)}, {"gWorldViewProjection", first(5)}, {"gRotateAngle", first(9)}}),
        program("arbfp1", std::string("!!ARBfp1.0\n") + wallBgFragmentBody, {{"gAlpha", second(0)}})));
    effects.push_back(background);

    EffectDefinition blur;
    blur.name = "WallMotionBlur";
    blur.techniques.push_back(technique("Direct3D", program("vs_2_0", blurVertexD3D, {{"gViewportSize", second(0)}}),
                                        program("ps_2_0", blurPixelD3D(), {{"gWallSpeed", second(0)}})));
    // The first argument of second and the one given to blurVertex name the same register and have
    // to change together: 0 here, 1 in the "OpenGL" technique below.
    blur.techniques.push_back(technique("OpenGL_Nvidia",
                                        program("vp40", blurVertex(true, 0), {{"gViewportSize", second(0)}}),
                                        program("fp40", blurFragment(true), {{"gWallSpeed", second(0)}})));
    // Chosen when the window supports neither of the techniques above. The fragment text differs
    // from the fp40 one in its header alone.
    blur.techniques.push_back(technique("OpenGL", program("arbvp1", blurVertex(false, 1), {{"gViewportSize", second(1)}}),
                                        program("arbfp1", blurFragment(false), {{"gWallSpeed", second(0)}})));
    effects.push_back(blur);

    EffectDefinition selection;
    selection.name = "WallSelection";
    // gCenterPoint is listed for both programs, and each list holds its own register for the name.
    selection.techniques.push_back(
        technique("Direct3D", program("vs_2_x", selectionVertexD3D, {{"gCenterPoint", second(0)}}),
                  program("ps_2_x", selectionPixelD3D(), {{"gCenterPoint", second(0)}, {"gAlpha", second(1)}})));
    selection.techniques.push_back(
        technique("OpenGL_Nvidia", program("vp40", selectionVertex(true), {{"gCenterPoint", second(0)}}),
                  program("fp40", selectionFragment(true), {{"gCenterPoint", second(0)}, {"gAlpha", second(1)}})));
    // The name has register 1 in the vertex list and 0 in the fragment list. Callers needn't know,
    // because Effect::setFloat2 and its siblings address parameters by name.
    selection.techniques.push_back(
        technique("OpenGL", program("arbvp1", selectionVertex(false), {{"gCenterPoint", second(1)}}),
                  program("arbfp1", selectionFragment(false), {{"gCenterPoint", second(0)}, {"gAlpha", second(1)}})));
    effects.push_back(selection);

    return effects;
}

} // namespace tesvara
