// The text field's edits with the frames that show them, drawn by the
// software back end: typing 10,000 characters into a field of 100 lines
// (one frame per character, as at a typist's pace every keystroke is seen)
// and pasting 100 KB.
#include "core/utils/PlatformServices.h"
#include "core/utils/TextUtils.h"
#include "platform/ie/ManualThreadQueue.h"
#include "render/FontFiles.h"
#include "platform/win/WindowPixo.h"
#include "render/BitmapManager.h"
#include "render/ProbeLayer.h"
#include "support/SoftwareFrame.h"
#include "ui/widgets/ScrollLayer.h"
#include "ui/widgets/TextLayer.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace tesvara;

namespace {

const int kWidth = 640;
const int kHeight = 480;
// A hundred of these make the field 1600 high, four times the height of the scroller that shows
// it.
const float kLine = 16.0f;

// A multi-line field of 100 lines in a scroll layer, focused and editing.
struct FieldWindow {
    FieldWindow()
        : window(boost::shared_ptr<Screen>(new test::FixedSizeScreen(kWidth, kHeight))),
          root("root", &log, 0, 0, kWidth, kHeight), field(14)
    {
        // Both folders are set before the first frame is rendered below.
        BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
        setFontsFolder(fromUtf8(TESVARA_OUTPUT_DIR) + L"/fonts");
        window.openFrameBuffer(kWidth, kHeight);
        window.setViewport(kWidth, kHeight);
        window.applyViewport();
        window.resetInput();
        test::coverWindowInPixels(root, kWidth, kHeight);
        root.onDraw = [](Window* w) { w->clear(0, 0, 0, 1); };
        scroller.setBounds(0, 0, 600, 400);
        field.setFont(14, true);
        field.setMultiline(true);
        field.setBounds(0, 0, 587, kLine * 100);
        scroller.setContentLayer(&field);
        root.addChild(&scroller);
        window.setRootLayer(&root);
        window.renderFrame();
        field.setFocused(true);
    }
    ~FieldWindow()
    {
        // The window is declared before the layers and so outlives them; without this it would
        // keep a pointer to a destroyed root. Jobs still queued then run while the layers exist.
        window.setRootLayer(nullptr);
        queue.runUntilIdle();
    }
    void frame()
    {
        // Asks for the redraw itself, so that a frame is due whether or not the edit before it
        // asked for one.
        window.requestRedraw();
        window.renderFrame();
    }

    // The order matters: members are destroyed from the last to the first, so the queue outlives
    // the rest, and the log exists before the root that is given its address.
    ManualThreadQueue queue;
    WindowPixo window;
    std::vector<std::string> log;
    test::ProbeLayer root;
    ScrollLayer scroller;
    TextLayer field;
};

// Words with a line break every 80 characters or so: about 125 lines.
std::wstring sampleText(size_t length)
{
    const std::wstring words[] = {L"photo ", L"gallery ", L"sunset ", L"caf\u00e9 ", L"\u6f22\u5b57 ", L"wall "};
    std::wstring text;
    size_t lineLength = 0;
    for (size_t i = 0; text.size() < length; ++i) {
        const std::wstring& word = words[i % 6];
        text += word;
        lineLength += word.size();
        // The test comes after a whole word is added, so lines run a little past 75. The first
        // takes 14 words and 82 characters, the next two 80 and 76, and then the pattern repeats:
        // 241 characters for three lines, breaks included.
        if (lineLength > 75) {
            text += L'\n';
            lineLength = 0;
        }
    }
    // The loop can overshoot by part of a word and a line break; this cuts the text to exactly the
    // length asked for.
    text.resize(length);
    return text;
}

void BM_TypeTenThousandCharacters(benchmark::State& state)
{
    FieldWindow w;
    const std::wstring text = sampleText(10000);
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass starts from an empty field, and the frame that shows it empty is drawn while
        // the clock is stopped.
        w.field.setText(L"");
        w.frame();
        state.ResumeTiming();
        for (wchar_t c : text) {
            // A line break goes in as a press of Enter, the other characters as typed characters.
            // Each is followed by its own frame, so a pass times 10,000 edits and 10,000 frames.
            if (c == L'\n')
                w.window.keyEvent(keyEnter, true, 0);
            else
                w.window.charEvent(static_cast<uint32_t>(c));
            w.frame();
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TypeTenThousandCharacters)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PasteHundredKilobytes(benchmark::State& state)
{
    FieldWindow w;
    const std::wstring text = sampleText(100 * 1024);
    // Set once, outside the loop: the passes all paste the same 102,400 characters.
    setClipboardText(text);
    for (auto _ : state) {
        state.PauseTiming();
        w.field.setText(L"");
        w.frame();
        state.ResumeTiming();
        // The paste and the single frame that shows it are timed together.
        w.window.keyEvent(keyPaste, true, 0);
        w.frame();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PasteHundredKilobytes)->Unit(benchmark::kMillisecond);

} // namespace
