// The list view over 10,000 rows: reloads of all the keys (all new to the
// list, or all kept), and the per-frame visible-row pass while the list
// scrolls through them, cells made and destroyed as rows come and go.
#include "ui/widgets/ListView.h"

#include <benchmark/benchmark.h>

#include <cstdint>

using namespace tesvara;

namespace {

const uint64_t kRows = 10000;
const float kRowHeight = 40.0f;

class Keys : public ListView::Iterator {
public:
    explicit Keys(uint64_t first) : next_(first), end_(first + kRows) {}
    uint64_t next() override { return next_ < end_ ? next_++ : 0; }

private:
    uint64_t next_;
    uint64_t end_;
};

class Rows : public ListView::Delegate {
public:
    float rowHeight(ListView*, uint64_t) override { return kRowHeight; }
    ListViewCell* cellForRow(ListView*, uint64_t) override { return new ListViewCell; }
};

// A list 300 x 600, fifteen rows in view, laid out once.
struct List {
    List()
    {
        list.setDelegate(&rows);
        list.setFrame(0, 0, 300, 600);
        Keys keys(1);
        list.reloadData(keys);
        list.layoutIfNeeded();
        list.updateVisibleRows();
    }
    Rows rows;
    ListView list;
};

void BM_ReloadData(benchmark::State& state)
{
    List l;
    const bool kept = state.range(0) != 0;
    uint64_t first = 1;
    for (auto _ : state) {
        // Kept: the same keys again; otherwise keys the list has never had.
        if (!kept)
            first += kRows;
        Keys keys(first);
        l.list.reloadData(keys);
        l.list.updateVisibleRows();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kRows));
}
BENCHMARK(BM_ReloadData)->Arg(0)->Arg(1)->ArgName("kept")->Unit(benchmark::kMillisecond);

void BM_VisibleRowsWhileScrolling(benchmark::State& state)
{
    List l;
    const float end = kRows * kRowHeight - 600.0f;
    float offset = 0.0f;
    for (auto _ : state) {
        // About a third of a row per frame: a new cell every few frames.
        offset += 13.0f;
        if (offset > end)
            offset = 0.0f;
        l.list.scrollLayer().scrollTo(offset, false);
        l.list.updateVisibleRows();
    }
}
BENCHMARK(BM_VisibleRowsWhileScrolling);

} // namespace
