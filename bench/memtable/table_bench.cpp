// Loading and searching memory tables of the sizes the parcel lists reach (100,000 rows).

#include <benchmark/benchmark.h>

#include <string>

#include "kit/memtable/sql.h"
#include "kit/memtable/table.h"

namespace {

using kit::mem::ftype;
using kit::mem::table;

void define_parcels(table& t) {
  t.define({{"id", ftype::autoinc}, {"kw", ftype::text, 30}, {"sort", ftype::text, 60}, {"pow", ftype::float64}},
           {{"pk", "id", true, true}, {"kw", "kw"}, {"sort", "sort", false, false, false, true}});
  t.create();
}

// Bulk load the way loaders do it: controls and index upkeep off, one rebuild at the end.
void load(table& t, int n) {
  t.disable_controls();
  t.disable_indexes();
  for (int i = 0; i < n; ++i) {
    t.append();
    t.set(1, "KW/" + std::to_string((i * 7919) % 50000));
    t.set(2, "Dz " + std::to_string(n - i));
    t.set(3, i * 0.5);
    t.post();
  }
  t.update_indexes();
  t.enable_indexes();
  t.enable_controls();
}

void bulk_load_with_indexes(benchmark::State& state) {
  for (auto _ : state) {
    table t;
    define_parcels(t);
    load(t, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(t.record_count());
  }
}
BENCHMARK(bulk_load_with_indexes)->Arg(100000)->Unit(benchmark::kMillisecond);

void find_key_on_index(benchmark::State& state) {
  table t;
  define_parcels(t);
  load(t, 100000);
  t.set_index_name("kw");
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(t.find_key({std::string("KW/") + std::to_string(i++ % 50000)}));
}
BENCHMARK(find_key_on_index);

void walk_filtered_view(benchmark::State& state) {
  table t;
  define_parcels(t);
  load(t, 100000);
  t.set_filter("kw like 'KW/1*' and pow > 100");
  for (auto _ : state) {
    t.set_filtered(true);
    int64_t n = 0;
    for (bool ok = t.first(); ok; ok = t.next()) ++n;
    t.set_filtered(false);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(walk_filtered_view)->Unit(benchmark::kMillisecond);

void edit_every_row_in_index_order(benchmark::State& state) {
  table t;
  define_parcels(t);
  load(t, 100000);
  t.set_index_name("kw");
  for (auto _ : state) {
    for (bool ok = t.first(); ok; ok = t.next()) {
      t.edit();
      t.set(3, t.as_float("pow") + 1);
      t.post();
    }
  }
}
BENCHMARK(edit_every_row_in_index_order)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
