// Bulk insert of objects through store batches and a scan of their attributes with jsonget,
// the two hot paths of a GML import and of the register queries.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "kit/db/store.h"
#include "model/project_model.h"

namespace {

// Times writing a million generated rows into a project file, then two ways of counting the rows
// whose parcel number starts with 12. The insert leaves its file on disk and both scans open that
// same file, so it has to be registered and run before them. The rates divide rows handled by
// wall-clock time.
constexpr int64_t object_count = 1'000'000;

std::filesystem::path bench_file() {
  // Built once, so every caller gets the same path; the process id keeps two runs at the same time
  // apart.
  static const auto path =
      std::filesystem::temp_directory_path() / ("dira_bench_db_" + std::to_string(getpid()) + ".kk5");
  return path;  // made by the insert benchmark, read by the scans, removed at exit
}

std::unique_ptr<kit::db::store> open_project() {
  auto s = kit::db::store::open(bench_file(), dira::model_projektu(),
                                {.exclusive = true, .cache_kib = 40000});
  // A failed open becomes a null pointer, which each benchmark tests before use.
  return s ? std::move(*s) : nullptr;
}

void BM_batch_insert(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(bench_file());
    auto db = open_project();
    if (!db) {
      state.SkipWithError("cannot open the project file");
      return;
    }
    // Deleting the old file and opening a new one stay outside the measured time; closing the
    // store at the end of the iteration falls inside it.
    state.ResumeTiming();
    kit::db::sync_guard guard(*db);
    kit::db::batch b = db->start_batch("Obj", 16384);
    kit::db::record r = db->new_record("Obj");
    for (int64_t i = 0; i < object_count; ++i) {
      const std::string n = std::to_string(i);
      // Every fourth row is a building: 250,000 against 750,000 parcels.
      r["Typ"] = std::string(i % 4 == 0 ? "EGB_Budynek" : "EGB_DzialkaEwidencyjna");
      r["GML_Id"] = "PL.PZGiK.994.EGiB_" + n;
      r["Attr"] = R"({"idDzialki":"146518_8.0104.)" + n + R"(","numerKW":"WA1M/)" + n + R"(/5","lokalnyId":")" + n +
                  R"("})";
      r["Visible"] = true;
      b.add(r);
    }
    const auto ids = b.send();
    // A failed send and a result without one id per row both count as failure.
    if (!ids || static_cast<int64_t>(ids->size()) != object_count) state.SkipWithError("batch failed");
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(object_count) * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_batch_insert)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same scan with a plain LIKE on the whole text: what reading the rows costs without jsonget.
void BM_like_scan(benchmark::State& state) {
  auto db = open_project();
  if (!db) {
    state.SkipWithError("cannot open the project file");
    return;
  }
  for (auto _ : state) {
    // The leading % is needed because the number sits inside the JSON text, after its key.
    const auto n = db->execute_list("select count(*) from obj where attr like ?", {std::string("%146518_8.0104.12%")});
    if (!n) state.SkipWithError("query failed");
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(object_count) * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_like_scan)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_jsonget_scan(benchmark::State& state) {
  auto db = open_project();
  if (!db) {
    state.SkipWithError("cannot open the project file");
    return;
  }
  int64_t found = 0;
  for (auto _ : state) {
    // jsonget yields the bare value, so the pattern is anchored at its start.
    const auto n = db->execute_list(R"(select count(*) from obj where jsonget(attr,"idDzialki") like ?)",
                                    {std::string("146518_8.0104.12%")});
    if (!n) {
      state.SkipWithError("query failed");
      return;
    }
    found = std::get<int64_t>(n->rows[0][0]);
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(object_count) * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
  // After a full insert this is 11,111: 12, 120-129, 1200-1299 and so on up to 120000-129999.
  state.counters["matches"] = static_cast<double>(found);
}
BENCHMARK(BM_jsonget_scan)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has already taken out the flags it knows, so whatever remains is a mistake.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Only now, since the scans still needed the file.
  std::filesystem::remove(bench_file());
  return 0;
}
