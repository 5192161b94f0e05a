/*
 * Times the three basic operations of Storage on an SQLite file: reading a setting, overwriting
 * one and adding a value to a list. Each benchmark function builds its own BenchStore, so its file
 * starts with a known number of settings and nothing carries over from another benchmark. Keys are
 * made from a running counter, taken modulo 100 where existing settings are wanted.
 */
#include "core/utils/Storage.h"
#include "core/utils/TextUtils.h"
#include "platform/ie/StorageIE.h"
#include "platform/shim/registry/Registry.h"

#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>

#include <memory>
#include <string>

using namespace tesvara;

namespace {

// A store on a fresh file holding `keys` settings, with a registry of its own,
// in a scratch folder removed afterwards.
class BenchStore {
public:
    explicit BenchStore(int keys)
        : dir_(boost::filesystem::temp_directory_path()
               / boost::filesystem::unique_path("tesvara-bench-%%%%-%%%%-%%%%"))
    {
        boost::filesystem::create_directories(dir_);
        shim::setRegistryFile((dir_ / "registry.sqlite").string());
        // The store is given a reference to the browser object, so that object is made first and
        // must outlive the store.
        browser_.reset(new StorageIE);
        store_.reset(new Storage(fromUtf8((dir_ / "prefs.sqlite").string()), *browser_));
        store_->open();
        for (int i = 0; i < keys; ++i)
            store_->setValue(L"Prefs", L"Bench", L"key" + std::to_wstring(i), L"value " + std::to_wstring(i));
    }
    ~BenchStore()
    {
        // Reset by hand because members are destroyed only after this body, when the folder would
        // already be gone; the store goes before the browser object it refers to.
        store_.reset();
        browser_.reset();
        shim::setRegistryFile("");
        boost::system::error_code ignored;
        boost::filesystem::remove_all(dir_, ignored);
    }

    Storage& store() { return *store_; }

private:
    boost::filesystem::path dir_;
    std::unique_ptr<StorageIE> browser_;
    std::unique_ptr<Storage> store_;
};

} // namespace

// Settings are read by every new window and at every start.
static void BM_StorageGetValue(benchmark::State& state)
{
    BenchStore bench(100);
    std::wstring value;
    int i = 0;
    for (auto _ : state) {
        // Cycles through key0 to key99, all written by the constructor, so the reads look for
        // settings that exist; i = 205 reads key5.
        bool found = bench.store().getValue(L"Prefs", L"Bench", L"key" + std::to_wstring(i++ % 100), value);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StorageGetValue);

// Each set is one durable write to the file: an upsert for "Prefs", a write
// transaction for "Stats".
static void BM_StorageSetValue(benchmark::State& state)
{
    BenchStore bench(100);
    const std::wstring table = state.range(0) ? L"Stats" : L"Prefs";
    int i = 0;
    for (auto _ : state) {
        // The value changes on each pass over the keys: key5 gets 5, then 105. The constructor
        // filled only "Prefs", so for "Stats" the first hundred writes meet keys it did not
        // create.
        bool stored = bench.store().setValue(table, L"Bench", L"key" + std::to_wstring(i % 100),
                                             std::to_wstring(i));
        benchmark::DoNotOptimize(stored);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) ? "Stats" : "Prefs");
}
// Measured in wall time, since CPU time would leave out the waiting for the disk.
BENCHMARK(BM_StorageSetValue)->Arg(0)->Arg(1)->UseRealTime();

static void BM_StorageAddValue(benchmark::State& state)
{
    BenchStore bench(0);
    int i = 0;
    for (auto _ : state) {
        // Starts from an empty store and adds a different text each time under the same name.
        bool stored = bench.store().addValue(L"Stats", L"Searches", L"1", L"query " + std::to_wstring(i++));
        benchmark::DoNotOptimize(stored);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StorageAddValue)->UseRealTime();
