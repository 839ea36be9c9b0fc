// Storing values through the exported AgrItem, and one generation pass over
// the stored records.
//
//   build/bench/virelo_store_bench --benchmark_repetitions=5
//   build/bench/virelo_store_bench --benchmark_filter=AgainstAppend
//       --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
//
// Every heap allocation of the process is counted (malloc and friends are
// wrapped below; operator new goes through malloc). The store grows only by
// realloc, so the counters tell its growth apart from any other allocation,
// of which there must be none per value or per record.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "definition/RepParser.h"
#include "engine/pass.h"
#include "runtime/RepDef.h"
#include "virelo/virelo.h"
#include "virelo/virelo_ext.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
}

namespace {

std::atomic<long> g_allocations{0};  // malloc and calloc: every operator new lands here
std::atomic<long> g_reallocations{0};

}  // namespace

extern "C" void* malloc(std::size_t size) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
extern "C" void* realloc(void* block, std::size_t size) noexcept {
  g_reallocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(block, size);
}

namespace {

constexpr int kValues = 1'000'000;
constexpr int kPerRecord = 3;
constexpr const char* kDefinition =
    "BANDA CAB TITULO CAMPO TC\n"
    "BANDA DET DETALLE\n"
    "  CAMPO CODIGO ANCHO 20\n"
    "  CAMPO ARTICULO ANCHO 80\n"
    "  CAMPO IMPORTE ANCHO 30\n"
    "BANDA RES RESUMEN CAMPO TOTAL\n";

// Sixteen-byte values, a few distinct ones so no copy is trivially cached.
const std::vector<std::string>& Values() {
  static const std::vector<std::string> values = [] {
    std::vector<std::string> v;
    for (int i = 0; i < 64; ++i) {
      char text[17];
      std::snprintf(text, sizeof text, "valor-%010d", i * 7919);
      v.emplace_back(text, 16);
    }
    return v;
  }();
  return values;
}

void IgnoreMessage(const char* text, void*) { std::fprintf(stderr, "message: %s\n", text); }

std::string DefinitionFile() {
  const auto path = std::filesystem::temp_directory_path() /
                    ("virelo-bench-" + std::to_string(::getpid()) + ".rep");
  std::ofstream(path, std::ios::binary) << kDefinition;
  return path.string();
}

// A new report of the benchmark definition through the exports; its detail
// band's number, or -1 (the benchmark is then marked skipped).
int32_t StartReport(benchmark::State& state) {
  VireloSetMessageSink(IgnoreMessage, nullptr);
  const std::string file = DefinitionFile();
  InitReport(file.c_str(), "bench");
  std::filesystem::remove(file);
  const int32_t det = FindBand("DET");
  if (det < 0 || ItemCount(det) != kPerRecord) {
    state.SkipWithError("the definition did not give a detail band of 3 items");
    return -1;
  }
  return det;
}

void BM_AgrItem(benchmark::State& state) {
  const int32_t det = StartReport(state);
  if (det < 0) return;
  const auto& values = Values();

  long allocations = 0, reallocations = 0;
  for (auto _ : state) {
    const long a0 = g_allocations.load(), r0 = g_reallocations.load();
    for (int i = 0; i < kValues; ++i) {
      AgrItem(det, i % kPerRecord, values[i & 63].c_str());
    }
    allocations += g_allocations.load() - a0;
    reallocations += g_reallocations.load() - r0;
    state.PauseTiming();
    NewRep();  // back to one step for the next iteration
    state.ResumeTiming();
  }
  const double values_done = static_cast<double>(state.iterations()) * kValues;
  state.SetItemsProcessed(static_cast<int64_t>(values_done));
  state.counters["allocs_per_value"] = allocations / values_done;
  state.counters["reallocs_per_iter"] = static_cast<double>(reallocations) / state.iterations();
  InitReport(nullptr, nullptr);
}
BENCHMARK(BM_AgrItem)->Unit(benchmark::kMillisecond);

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// The two loops of BM_AgrItemAgainstAppend, each in a function of its own
// at a fixed alignment: left inline, where they land moved with the code
// around them and the bare loop's speed, so the ratio, by up to a fifth.
[[gnu::noinline, gnu::aligned(64)]] void StoreThroughExport(int32_t det, const std::vector<std::string>& values) {
  for (int i = 0; i < kValues; ++i) {
    AgrItem(det, i % kPerRecord, values[i & 63].c_str());
  }
}

[[gnu::noinline, gnu::aligned(64)]] void AppendBare(std::string& bytes, const std::vector<std::string>& values) {
  for (int i = 0; i < kValues; ++i) {
    const char* value = values[i & 63].c_str();
    bytes.append(value, std::strlen(value));
  }
  benchmark::DoNotOptimize(bytes.data());
  benchmark::ClobberMemory();
}

// The values of BM_AgrItem through the export, then the same bytes appended
// to a std::string in a bare loop, timed in turn in every iteration, so the
// ratio holds while the machine's speed drifts. The string keeps its
// capacity from pass to pass, so the append is the copy alone, while the
// store's figure takes in its growth from one step (NewRep gives the rest
// back). The time reported is the export's; ratio_to_append is export over
// append.
void BM_AgrItemAgainstAppend(benchmark::State& state) {
  const int32_t det = StartReport(state);
  if (det < 0) return;
  const auto& values = Values();

  double exportSeconds = 0, appendSeconds = 0;
  std::size_t appended = 0;
  std::string bytes(std::size_t{16} * kValues, '\0');  // its pages touched before the first pass
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    StoreThroughExport(det, values);
    const double byExport = Seconds(start);
    NewRep();

    bytes.clear();
    start = std::chrono::steady_clock::now();
    AppendBare(bytes, values);
    const double byAppend = Seconds(start);
    appended = bytes.size();

    state.SetIterationTime(byExport);
    exportSeconds += byExport;
    appendSeconds += byAppend;
  }
  if (appended != std::size_t{16} * kValues) {
    state.SkipWithError("the bare loop did not append every value");
    return;
  }
  state.counters["values_per_s"] = static_cast<double>(state.iterations()) * kValues / exportSeconds;
  state.counters["ratio_to_append"] = exportSeconds / appendSeconds;
  InitReport(nullptr, nullptr);
}

double Smallest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Largest(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

BENCHMARK(BM_AgrItemAgainstAppend)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->ComputeStatistics("min", Smallest)
    ->ComputeStatistics("max", Largest);

// The same values as many small runs of 128 records (7,552 bytes each) with
// NewRep between them, as a till prints receipts: the block never grows, so
// this is the cost of storing alone, without the system's page handling.
void BM_AgrItemWithinOneStep(benchmark::State& state) {
  const int32_t det = StartReport(state);
  if (det < 0) return;
  const auto& values = Values();
  constexpr int kRun = 128 * kPerRecord;
  AgrItem(det, 0, values[0].c_str());  // the one step, allocated once
  NewRep();

  long allocations = 0, reallocations = 0;
  for (auto _ : state) {
    const long a0 = g_allocations.load(), r0 = g_reallocations.load();
    for (int i = 0; i < kValues; ++i) {
      AgrItem(det, i % kPerRecord, values[i & 63].c_str());
      if (i % kRun == kRun - 1) NewRep();
    }
    NewRep();
    allocations += g_allocations.load() - a0;
    reallocations += g_reallocations.load() - r0;
  }
  const double values_done = static_cast<double>(state.iterations()) * kValues;
  state.SetItemsProcessed(static_cast<int64_t>(values_done));
  state.counters["allocs_per_value"] = (allocations + reallocations) / values_done;
  InitReport(nullptr, nullptr);
}
BENCHMARK(BM_AgrItemWithinOneStep)->Unit(benchmark::kMillisecond);

// The records of one run, in a report read from the same definition, with
// the events bound as InitReport binds them.
struct StoredRun {
  virelo::runtime::TQRep report;
  StoredRun() {
    virelo::definition::LectorDefinicion reader(kDefinition, "bench.rep");
    virelo::definition::CargueDefinicion(report, reader);
    report.BeforePrint = [this](virelo::engine::TQuickRep& s, bool& p) { report.RepAntImp(s, p); };
    report.OnNeedData = [this](virelo::engine::TComponent& s, bool& m) { report.RepNecDatos(s, m); };
    const int det = report.IndiceBanda("DET");
    const auto& values = Values();
    for (int i = 0; i < kValues * kPerRecord; ++i) {
      report.AlmaceneItem(det, i % kPerRecord, values[i & 63].c_str());
    }
    report.NuevoRegistro();
  }
};

class CountingSink : public virelo::engine::BandSink {
 public:
  void LayOut(const virelo::engine::TQRCustomBand&, virelo::engine::PrintContext&) override { ++bands; }
  long bands = 0;
};

void BM_GenerationPass(benchmark::State& state) {
  static StoredRun run;  // 1,000,000 records of 3 values
  CountingSink sink;
  long allocations = 0, reallocations = 0;
  for (auto _ : state) {
    const long a0 = g_allocations.load(), r0 = g_reallocations.load();
    sink.bands = 0;
    run.report.NuevoRegistro();
    run.report.SetCurrentDetailBand(run.report.SigBandaDetalle(-1));
    virelo::engine::RunGenerationPass(run.report, sink, 0);
    allocations += g_allocations.load() - a0;
    reallocations += g_reallocations.load() - r0;
  }
  if (sink.bands != kValues + 2) {
    state.SkipWithError("the pass did not lay out title, every record and summary");
    return;
  }
  const double records = static_cast<double>(state.iterations()) * kValues;
  state.SetItemsProcessed(static_cast<int64_t>(records));
  state.counters["allocs_per_record"] = (allocations + reallocations) / records;
}
BENCHMARK(BM_GenerationPass)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
