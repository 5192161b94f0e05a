// A 40-character label, as the wall's captions and the panels render them:
// cold (faces opened, glyphs prepared) and warm (everything cached, only the
// outlines rasterised).
#include "core/utils/TextUtils.h"
#include "platform/ie/ManualThreadQueue.h"
#include "render/Bitmap.h"
#include "render/FontFiles.h"
#include "render/FtFont.h"

#include <benchmark/benchmark.h>

namespace {

const std::wstring kLabel = L"Sunset over the harbour, 12 photos (May)";
const float kWhite[4] = {1, 1, 1, 1};

tesvara::FtFont* labelFont()
{
    return tesvara::FtFont::get(0, 13, 0, FT_ENCODING_UNICODE);
}

void useBuiltFonts()
{
    tesvara::setFontsFolder(tesvara::fromUtf8(std::string(TESVARA_OUTPUT_DIR) + "/fonts"));
}

// Released label bitmaps that leave the reuse lists are deleted by jobs on
// the program's queue, which runs here as it would between frames.
void BM_RenderLabelCold(benchmark::State& state)
{
    useBuiltFonts();
    tesvara::ManualThreadQueue queue;
    for (auto _ : state) {
        state.PauseTiming();
        tesvara::FtFont::releaseAll();
        state.ResumeTiming();
        benchmark::DoNotOptimize(labelFont()->renderText(kLabel, kWhite, 0));
        queue.runPending();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderLabelCold);

void BM_RenderLabelWarm(benchmark::State& state)
{
    useBuiltFonts();
    tesvara::ManualThreadQueue queue;
    tesvara::FtFont* font = labelFont();
    font->renderText(kLabel, kWhite, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(font->renderText(kLabel, kWhite, 0));
        queue.runPending();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderLabelWarm);

// Layout alone, as widgets measure before they render.
void BM_MeasureLabelWarm(benchmark::State& state)
{
    useBuiltFonts();
    tesvara::FtFont* font = labelFont();
    const tesvara::Rect box(0, 0, 1000, 1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(font->textExtent(kLabel, box, tesvara::FtFont::Wrap));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MeasureLabelWarm);

} // namespace
