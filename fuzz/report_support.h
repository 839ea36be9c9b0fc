// What the report targets share: the active report, and the PDF export of
// VireloExportPdf into a writer that keeps nothing.
#pragma once

#include <memory>
#include <optional>

#include "engine/output.h"
#include "fuzz_support.h"
#include "library/boundary.h"
#include "render/text.h"
#include "runtime/RepDef.h"

namespace virelo::library {
extern std::unique_ptr<runtime::TQRep> ReporteActivo;
}

namespace virelo::fuzz {

// What VireloExportPdf does after its checks. The text engine lives from
// input to input: loading a face costs more than most passes, and its
// caches must not change what is drawn. It starts over now and then so the
// fonts of earlier inputs do not pile up.
inline void ExportToNowhere(runtime::TQRep& report) {
  static std::optional<render::TextEngine> text;
  static int uses = 0;
  if (!text || ++uses % 1000 == 0) text.emplace();
  report.NuevoRegistro();
  report.SetCurrentDetailBand(report.SigBandaDetalle(-1));
  library::Guarded([&] { engine::ExportPdf(report, *text, DropPdf); });
}

// Ends an input as the process began: no report. libFuzzer counts an
// input that leaves memory behind as a possible leak and runs it again.
inline void DropReport() { library::ReporteActivo.reset(); }

}  // namespace virelo::fuzz
