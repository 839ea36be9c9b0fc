// The page count as every output gets it: preview, print, PDF and PNG all lay
// their pages out through OutputPages, here into a sink that keeps the pages
// as the preview does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/output.h"
#include "test_support.h"

namespace virelo {
namespace {

// The texts of a page's runs, top to bottom as laid out.
std::vector<std::string> Texts(const render::DisplayPage& page) {
  std::vector<std::string> texts;
  for (const render::Op& op : page.ops) {
    if (const auto* run = std::get_if<render::TextRun>(&op)) texts.push_back(run->utf8);
  }
  return texts;
}

TEST(PageCount, OutputPagesGivesEveryPageTheCount) {
  // 30 mm of body: three 10 mm rows a page, seven rows on three pages.
  auto report = test::ReportFrom(R"(MEDIDA MILIMETROS PAPEL 100 50 MARGEN 5 5 5 5
BANDA CAB ENCPAGINA ALTO 10
  CAMPO N SISTEMA VALOR 'Pagina ' VALOR NUMPAG ANCHO 25
  CAMPO T SISTEMA VALOR 'de ' VALOR TOTPAG MARGEN 30 0 ANCHO 25
BANDA FILA DETALLE ALTO 10 CAMPO X ANCHO 40
)");
  report->BeforePrint = [&](engine::TQuickRep& s, bool& p) { report->RepAntImp(s, p); };
  report->OnNeedData = [&](engine::TComponent& s, bool& m) { report->RepNecDatos(s, m); };
  const std::int32_t fila = report->IndiceBanda("FILA");
  for (int i = 1; i <= 7; ++i) report->AlmaceneItem(fila, 0, ("r" + std::to_string(i)).c_str());
  report->NuevoRegistro();
  report->SetCurrentDetailBand(report->SigBandaDetalle(-1));

  struct Keep : render::PageSink {
    void Page(render::DisplayPage&& page) override { pages.push_back(std::move(page)); }
    std::vector<render::DisplayPage> pages;
  } sink;
  render::TextEngine text;
  ASSERT_EQ(engine::OutputPages(*report, text, [&]() -> render::PageSink& { return sink; }), 3);
  ASSERT_EQ(sink.pages.size(), 3u);
  const std::vector<std::vector<std::string>> expected = {
      {"Pagina 1", "de 3", "r1", "r2", "r3"},
      {"Pagina 2", "de 3", "r4", "r5", "r6"},
      {"Pagina 3", "de 3", "r7"},
  };
  for (std::size_t p = 0; p < expected.size(); ++p) EXPECT_EQ(Texts(sink.pages[p]), expected[p]) << "page " << p + 1;

  // A second output of the same records counts again, from the same records.
  sink.pages.clear();
  report->SetCurrentDetailBand(report->SigBandaDetalle(-1));
  ASSERT_EQ(engine::OutputPages(*report, text, [&]() -> render::PageSink& { return sink; }), 3);
  EXPECT_EQ(Texts(sink.pages[2]), expected[2]);
}

}  // namespace
}  // namespace virelo
