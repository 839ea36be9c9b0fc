// Reading definitions with many bands or many fields, and exporting a report
// whose title holds one very long value. Each cost should grow linearly:
//
//   build/bench/virelo_reading_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// The complexity lines (BigO, RMS) say how well a straight line fits.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "definition/RepParser.h"
#include "platform/messages.h"
#include "runtime/RepDef.h"
#include "virelo/virelo.h"
#include "virelo/virelo_ext.h"

namespace {

long g_messages = 0;
void CountMessage(const char*, void*) { ++g_messages; }

// Bands of every kind a definition uses, eight to a group: a title with a
// child band, a detail, a group header and footer taken by a sub-detail, a
// nested sub-detail, a page footer and a summary. Each band holds one field.
std::string ManyBands(int bands) {
  std::string text = "TITULO bench\nMEDIDA MILIMETROS\n";
  const char* kinds[] = {"TITULO", "HIJA", "DETALLE", "ENCGRUPO", "PIEGRUPO", "SUBDETALLE", "SUBDETALLE", "PIEPAGINA"};
  for (int i = 0; i < bands; ++i) {
    const int k = i % 8;
    const std::string name = "B" + std::to_string(i);
    text += "BANDA " + name + " " + kinds[k];
    if (k == 1) text += " MASTER B" + std::to_string(i - 1);
    if (k == 5) text += " ENCABEZADO B" + std::to_string(i - 2) + " PIE B" + std::to_string(i - 1);
    if (k == 6) text += " MASTER B" + std::to_string(i - 1);
    text += " ALTO 5\n  CAMPO F" + std::to_string(i) + " VALOR x ANCHO 20\n";
  }
  return text;
}

// One band holding every field.
std::string ManyFields(int fields) {
  std::string text = "BANDA DET DETALLE ALTO 5\n";
  for (int i = 0; i < fields; ++i) {
    text += "  CAMPO F" + std::to_string(i) + " VALOR v" + std::to_string(i) + " ANCHO 20 MARGEN " +
            std::to_string(i % 150) + " 0\n";
  }
  return text;
}

void Read(benchmark::State& state, const std::string& text, std::size_t expectBands, std::size_t expectComponents) {
  virelo::platform::SetMessageSink(CountMessage, nullptr);
  for (auto _ : state) {
    auto report = std::make_unique<virelo::runtime::TQRep>();
    virelo::definition::LectorDefinicion r(text);
    virelo::definition::CargueDefinicion(*report, r);
    state.PauseTiming();
    if (report->BandCount() != expectBands || report->ComponentCount() != expectComponents || g_messages) {
      state.SkipWithError("the definition did not read as written");
    }
    report.reset();  // taking it apart is not reading
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReadBands(benchmark::State& state) {
  const int bands = static_cast<int>(state.range(0));
  Read(state, ManyBands(bands), static_cast<std::size_t>(bands), static_cast<std::size_t>(bands) * 2);
}
BENCHMARK(BM_ReadBands)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_ReadFieldsOfOneBand(benchmark::State& state) {
  const int fields = static_cast<int>(state.range(0));
  Read(state, ManyFields(fields), 1, static_cast<std::size_t>(fields) + 1);
}
BENCHMARK(BM_ReadFieldsOfOneBand)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Clauses that take back what an earlier one did, three bands to a group:
// two titles and a child band given the first, then the second as master.
std::string ChildBandsRelinked(int bands) {
  std::string text;
  for (int i = 0; i + 2 < bands; i += 3) {
    const std::string n = std::to_string(i);
    text += "BANDA A" + n + " TITULO ALTO 5\nBANDA B" + n + " TITULO ALTO 5\nBANDA C" + n + " HIJA MASTER A" + n +
            " MASTER B" + n + " ALTO 5\n  CAMPO F" + n + " VALOR x\n";
  }
  return text;
}

void BM_ReadChildBandsWithTwoMasters(benchmark::State& state) {
  const int bands = static_cast<int>(state.range(0)) / 3 * 3;
  Read(state, ChildBandsRelinked(bands), static_cast<std::size_t>(bands), static_cast<std::size_t>(bands / 3 * 4));
}
BENCHMARK(BM_ReadChildBandsWithTwoMasters)
    ->Arg(2'000)
    ->Arg(8'000)
    ->Arg(32'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Every child band naming the one title as master: only the first follows it.
void BM_ReadChildBandsOfOneBand(benchmark::State& state) {
  const int bands = static_cast<int>(state.range(0));
  std::string text = "BANDA T TITULO\n";
  for (int i = 1; i < bands; ++i) text += "BANDA C" + std::to_string(i) + " HIJA MASTER T ALTO 5\n";
  Read(state, text, static_cast<std::size_t>(bands), static_cast<std::size_t>(bands));
}
BENCHMARK(BM_ReadChildBandsOfOneBand)
    ->Arg(2'000)
    ->Arg(8'000)
    ->Arg(32'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Details each followed by a child band given it as master, then the first
// detail, which already has its own child band: the second stays left over.
void BM_ReadChildBandsMovedToATakenMaster(benchmark::State& state) {
  const int bands = static_cast<int>(state.range(0)) / 2 * 2;
  std::string text = "BANDA D DETALLE\nBANDA C HIJA MASTER D\n";
  for (int i = 2; i < bands; i += 2) {
    const std::string n = std::to_string(i);
    text += "BANDA E" + n + " DETALLE\nBANDA C" + n + " HIJA MASTER E" + n + " MASTER D ALTO 5\n";
  }
  Read(state, text, static_cast<std::size_t>(bands), static_cast<std::size_t>(bands));
}
BENCHMARK(BM_ReadChildBandsMovedToATakenMaster)
    ->Arg(2'000)
    ->Arg(8'000)
    ->Arg(32'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Titles and details nothing links to, taken out of the report one by one,
// newest first (a report's controls are found from their end).
void BM_BandsLeavingTheReport(benchmark::State& state) {
  const int bands = static_cast<int>(state.range(0));
  std::string text;
  for (int i = 0; i < bands; ++i) text += "BANDA B" + std::to_string(i) + (i % 2 ? " DETALLE\n" : " TITULO\n");
  virelo::platform::SetMessageSink(CountMessage, nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    auto report = std::make_unique<virelo::runtime::TQRep>();
    virelo::definition::LectorDefinicion r(text);
    virelo::definition::CargueDefinicion(*report, r);
    std::vector<virelo::engine::TQRCustomBand*> listed;
    for (std::size_t i = report->ComponentCount(); i-- > 0;) {
      if (auto* band = dynamic_cast<virelo::engine::TQRCustomBand*>(report->Component(i))) listed.push_back(band);
    }
    state.ResumeTiming();
    for (auto* band : listed) band->SetParent(nullptr);
    state.PauseTiming();
    if (listed.size() != static_cast<std::size_t>(bands) || report->BandCount() != 0 || g_messages) {
      state.SkipWithError("the bands did not all leave");
    }
    report.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BandsLeavingTheReport)
    ->Arg(2'000)
    ->Arg(8'000)
    ->Arg(32'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The same for sub-details, five bands to a group: a sub-detail given a
// second header and a second footer, nested under the previous group's
// sub-detail and then moved back under the report.
std::string SubDetailsRelinked(int bands) {
  std::string text = "BANDA D DETALLE\n";
  for (int i = 0; i + 4 < bands; i += 5) {
    const std::string n = std::to_string(i), prev = std::to_string(i - 5);
    text += "BANDA H" + n + " TITULO\nBANDA I" + n + " TITULO\nBANDA P" + n + " TITULO\nBANDA Q" + n + " TITULO\n";
    text += "BANDA S" + n + " SUBDETALLE ENCABEZADO H" + n + " PIE P" + n + " ENCABEZADO I" + n + " PIE Q" + n;
    if (i >= 5) text += " MASTER S" + prev + " MASTER D";
    text += "\n  CAMPO F" + n + " VALOR x\n";
  }
  return text;
}

void BM_ReadSubDetailsRelinked(benchmark::State& state) {
  const int bands = static_cast<int>(state.range(0)) / 5 * 5;
  Read(state, SubDetailsRelinked(bands), static_cast<std::size_t>(bands + 1), static_cast<std::size_t>(bands / 5 * 6 + 1));
}
BENCHMARK(BM_ReadSubDetailsRelinked)
    ->Arg(2'000)
    ->Arg(8'000)
    ->Arg(32'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Group bands the rules already place, three bands to a group and one kind
// per run: every sub-detail naming the one header and footer (0), a
// sub-detail whose header is a child band, taken from its title (1), and a
// header with a child band of its own, which goes with it (2).
std::string GroupBandsOfThreeKinds(int bands, int kind) {
  std::string text = "BANDA D DETALLE\n";
  if (kind == 0) text += "BANDA H TITULO\nBANDA P TITULO\nBANDA Q TITULO\n";
  for (int i = 0; i + 2 < bands; i += 3) {
    const std::string n = std::to_string(i);
    if (kind == 0) {
      text += "BANDA S" + n + " SUBDETALLE ENCABEZADO H PIE P\n  CAMPO F" + n + " VALOR x\n";
      text += "BANDA S" + n + "a SUBDETALLE ENCABEZADO H\nBANDA S" + n + "b SUBDETALLE PIE P\n";
    } else if (kind == 1) {
      text += "BANDA T" + n + " TITULO\nBANDA C" + n + " HIJA MASTER T" + n + "\nBANDA S" + n +
              " SUBDETALLE ENCABEZADO C" + n + "\n  CAMPO F" + n + " VALOR x\n";
    } else {
      text += "BANDA H" + n + " TITULO\nBANDA K" + n + " HIJA MASTER H" + n + "\nBANDA S" + n +
              " SUBDETALLE ENCABEZADO H" + n + "\n  CAMPO F" + n + " VALOR x\n";
    }
  }
  return text;
}

void BM_ReadSharedAndChainedGroupBands(benchmark::State& state) {
  const int bands = static_cast<int>(state.range(0)) / 3 * 3;
  const int kind = static_cast<int>(state.range(1));
  Read(state, GroupBandsOfThreeKinds(bands, kind), static_cast<std::size_t>(bands + 1 + (kind == 0 ? 3 : 0)),
       static_cast<std::size_t>(bands + 1 + (kind == 0 ? 3 : 0) + bands / 3));
}
BENCHMARK(BM_ReadSharedAndChainedGroupBands)
    ->ArgsProduct({{2'000, 8'000, 32'000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

// A host looking up every item of one band by name, through the export.
void BM_FindEveryItem(benchmark::State& state) {
  const int fields = static_cast<int>(state.range(0));
  const std::string definition =
      (std::filesystem::temp_directory_path() / ("virelo-items-" + std::to_string(::getpid()) + ".rep")).string();
  std::ofstream(definition, std::ios::binary) << ManyFields(fields);
  std::vector<std::string> names;
  for (int i = 0; i < fields; ++i) names.push_back("F" + std::to_string(i));
  VireloSetMessageSink(CountMessage, nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    InitReport(definition.c_str(), "bench");  // a fresh report: nothing looked up yet
    state.ResumeTiming();
    for (int i = 0; i < fields; ++i) {
      if (FindItem(0, names[static_cast<std::size_t>(i)].c_str()) != i) state.SkipWithError("an item was not found");
    }
  }
  InitReport(nullptr, nullptr);
  std::filesystem::remove(definition);
  if (g_messages) state.SkipWithError("the definition did not read as written");
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
// A fixed count: each iteration reads the definition again, untimed.
BENCHMARK(BM_FindEveryItem)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A title field given one long word and a summary field as long a text of
// short words, both wrapped, exported to PDF with one detail record.
void BM_ExportLongValue(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path();
  const std::string definition = (dir / ("virelo-long-" + std::to_string(::getpid()) + ".rep")).string();
  const std::string pdf = (dir / ("virelo-long-" + std::to_string(::getpid()) + ".pdf")).string();
  std::ofstream(definition, std::ios::binary)
      << "BANDA T TITULO ALTO 30 CAMPO V ANCHO 150 ALTO 25\n"
         "BANDA D DETALLE CAMPO X\n"
         "BANDA R RESUMEN ALTO 30 CAMPO V2 ANCHO 150 ALTO 25 EXPANDE VERTICAL\n";
  const auto length = static_cast<std::size_t>(state.range(0));
  const std::string word(length, 'x');
  std::string words;
  while (words.size() < length) words += "palabra " + std::to_string(words.size() % 997) + " ";
  words.resize(length);

  VireloSetMessageSink(CountMessage, nullptr);
  InitReport(definition.c_str(), "bench");
  std::filesystem::remove(definition);
  const int32_t title = FindBand("T"), detail = FindBand("D"), summary = FindBand("R");
  for (auto _ : state) {
    NewRep();  // one detail record per export
    AgrItem(title, 0, word.c_str());
    AgrItem(detail, 0, "x");
    AgrItem(summary, 0, words.c_str());
    if (VireloExportPdf(pdf.c_str()) < 1 || g_messages) state.SkipWithError("the export failed");
  }
  InitReport(nullptr, nullptr);
  std::filesystem::remove(pdf);
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_ExportLongValue)
    ->Arg(20'000)
    ->Arg(200'000)
    ->Arg(2'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
