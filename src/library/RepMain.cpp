// The exported functions, the one active report, start-up and shutdown.
// Each export converts its arguments, runs under one catch-all and returns a
// plain code: no exception leaves the library.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "definition/RepParser.h"
#include "engine/output.h"
#include "engine/preview.h"
#include "engine/qrprinter.h"
#include "library/boundary.h"
#include "library/check.h"
#include "library/describe.h"
#include "platform/device.h"
#include "platform/messages.h"
#include "platform/print_job.h"
#include "platform/printers.h"
#include "platform/random.h"
#include "runtime/RepDef.h"
#include "virelo/virelo.h"
#include "virelo/virelo_ext.h"
#include "texts/texts.h"

namespace virelo::library {

std::unique_ptr<runtime::TQRep> ReporteActivo;

namespace {

// Start-up and shutdown, once per process. The windowing side is brought up
// only when a window or dialog is first needed.
struct Library {
  Library() {
    ReporteActivo.reset();
    platform::Randomize();
  }
  ~Library() {
    if (ReporteActivo) ReporteActivo->LibereDatos();
    ReporteActivo.reset();
  }
} const g_library;

VireloMessageSink g_hostSink = nullptr;

void SinkTrampoline(const char* text, void* context) { g_hostSink(text, context); }

bool NoPrinter() {
  const auto& printer = engine::TQRPrinter::Current();
  if (printer.HasPrinters()) return false;
  platform::ShowMessage(printer.Error().empty() ? texts::kNoPrinter : std::string_view(printer.Error()));
  return true;
}

// What PreviewRep and PrintRep do after their printer test, before the
// engine's operation: the values stored last take part, from the first detail band.
void StartOutput(runtime::TQRep& report) {
  report.NuevoRegistro();
  report.SetCurrentDetailBand(report.SigBandaDetalle(-1));
}

// A text into a caller's buffer, cut to fit; the full length is returned.
int32_t CopyOut(std::string_view text, char* buffer, int32_t size) {
  if (buffer && size > 0) {
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int32_t>(text.size());
}

bool PrepareOutput() {
  if (!ReporteActivo || NoPrinter()) return false;
  StartOutput(*ReporteActivo);
  return true;
}

bool g_reloading = false;  // InitReport is then allowed during a preview

// The host's files, read again by the host itself while its preview is
// open. The report on screen is set aside meanwhile, so that the one the
// host reads replaces it only once laid out.
class HostReload final : public engine::PreviewSource {
 public:
  HostReload(VireloPreviewReload reload, void* context) : reload_(reload), context_(context) {}

  int Next(engine::TQuickRep*& next, std::string& status) override {
    shown_ = std::move(ReporteActivo);
    try {
      struct Reloading {
        Reloading() { g_reloading = true; }
        ~Reloading() { g_reloading = false; }
      } reloading;
      char text[1024] = "";
      const int32_t answer = reload_(context_, text, sizeof text);
      text[sizeof text - 1] = '\0';
      status = text;
      if (answer == 1 && ReporteActivo) {
        StartOutput(*ReporteActivo);
        next = ReporteActivo.get();
        return 1;
      }
      Settled(false);
      return answer == 0 ? 0 : -1;
    } catch (...) {
      Settled(false);  // the report on screen must stay alive and active
      throw;
    }
  }

  void Settled(bool shown) override {
    if (shown) {
      if (shown_) shown_->LibereDatos();
      shown_.reset();
      return;
    }
    if (ReporteActivo) ReporteActivo->LibereDatos();
    ReporteActivo = std::move(shown_);
  }

 private:
  VireloPreviewReload reload_;
  void* context_;
  std::unique_ptr<runtime::TQRep> shown_;
};

}  // namespace
}  // namespace virelo::library

using namespace virelo;
using library::ReporteActivo;

extern "C" {

VIRELO_API void VIRELO_CALL SetFont(const char* name, int32_t size, int32_t color) {
  library::Export("SetFont", [&] {
    if (!ReporteActivo || !name) return;
    platform::TFont& font = ReporteActivo->FontForChange();
    if (*name) font.Name = name;
    font.Size = definition::FuenteEnRango(size, font.Size);
    font.Color = color;
  });
}

VIRELO_API void VIRELO_CALL SetPage(double width, double length) {
  library::Export("SetPage", [&] {
    if (!ReporteActivo) return;
    auto& page = ReporteActivo->Page();
    // Only a custom paper takes the values; one out of range leaves it as it was.
    if (page.PaperSize() != engine::TQRPaperSize::Custom) return;
    if (!definition::PapelEnRango(width, length, ReporteActivo->Units())) return;
    ReporteActivo->Page().SetWidth(width);
    ReporteActivo->Page().SetLength(length);
  });
}

VIRELO_API void VIRELO_CALL SetPrinter(const char* pattern) {
  library::Export("SetPrinter", [&] {
    if (!pattern) return;
    auto& printer = engine::TQRPrinter::Current();
    if (!printer.HasPrinters()) return;
    const std::string cut(pattern, strnlen(pattern, 255));
    printer.SetPrinterIndex(definition::BusqueImpresora(cut));
    if (ReporteActivo) ReporteActivo->PrinterSettings().PrinterIndex = printer.PrinterIndex();
  });
}

VIRELO_API void VIRELO_CALL InitReport(const char* definition, const char* title) {
  library::Export("InitReport", [&] {
    // The open preview shows this report; destroying it would pull the pages from under the window.
    if (engine::PreviewOpen() && !library::g_reloading) {
      platform::ShowMessage(texts::kPreviewOpen);
      return;
    }
    if (ReporteActivo) {
      ReporteActivo->LibereDatos();
      ReporteActivo.reset();
    }
    ReporteActivo = std::make_unique<runtime::TQRep>();
    runtime::TQRep& report = *ReporteActivo;
    report.InicieDatos();
    // A host that only exports never needs the printer list (nor the print
    // system's libraries): until it is read, the report follows the shared choice.
    if (!engine::TQRPrinter::Exists()) {
      report.PrinterSettings().PrinterIndex = engine::TQRPrinterSettings::kSharedChoice;
    } else if (const auto& printer = engine::TQRPrinter::Current(); printer.HasPrinters()) {
      report.PrinterSettings().PrinterIndex = printer.PrinterIndex();
    }
    report.SetShowProgress(false);
    // A definition that breaks off keeps what was read before the error, and
    // the report still gets its title and its events.
    library::Guarded([&] { definition::CargueDefinicion(report, definition); });
    if (title && *title) report.SetReportTitle(title);
    report.BeforePrint = [&report](engine::TQuickRep& sender, bool& print) { report.RepAntImp(sender, print); };
    report.OnNeedData = [&report](engine::TComponent& sender, bool& more) { report.RepNecDatos(sender, more); };
    report.AfterPrint = [&report](engine::TQuickRep& sender) { report.RepDespImp(sender); };
  });
}

VIRELO_API int32_t VIRELO_CALL FindBand(const char* name) {
  return library::Export("FindBand", -1, [&]() -> int32_t {
    if (!ReporteActivo || !name) return -1;
    return ReporteActivo->IndiceBanda(std::string_view(name, strnlen(name, 255)));
  });
}

VIRELO_API int32_t VIRELO_CALL ItemCount(int32_t band) {
  return library::Export("ItemCount", -1, [&]() -> int32_t {
    return ReporteActivo ? ReporteActivo->NumeroItems(band) : -1;
  });
}

VIRELO_API int32_t VIRELO_CALL FindItem(int32_t band, const char* name) {
  return library::Export("FindItem", -1, [&]() -> int32_t {
    return ReporteActivo ? ReporteActivo->IndiceItem(band, name) : -1;
  });
}

VIRELO_API int32_t VIRELO_CALL ItemInfo(int32_t band, int32_t item, char* name, char* format) {
  return library::Export("ItemInfo", -1, [&]() -> int32_t {
    return ReporteActivo ? ReporteActivo->InfoItem(band, item, name, format) : -1;
  });
}

VIRELO_API void VIRELO_CALL AgrItem(int32_t band, int32_t item, const char* value) {
  library::Export("AgrItem", [&] {
    if (ReporteActivo) ReporteActivo->AlmaceneItem(band, item, value);
  });
}

VIRELO_API void VIRELO_CALL NewRep(void) {
  library::Export("NewRep", [&] {
    if (ReporteActivo) ReporteActivo->VacieDatos();
  });
}

VIRELO_API void VIRELO_CALL PreviewRep(void) {
  library::Export("PreviewRep", [&] {
    if (library::PrepareOutput()) engine::Preview(*ReporteActivo);
  });
}

VIRELO_API void VIRELO_CALL VireloPreviewFollow(VireloPreviewReload reload, void* context) {
  library::Export("VireloPreviewFollow", [&] {
    if (!reload) return;
    library::HostReload source(reload, context);
    if (library::PrepareOutput()) engine::Preview(*ReporteActivo, &source);
  });
}

VIRELO_API void VIRELO_CALL PrintRep(void) {
  library::Export("PrintRep", [&] {
    if (library::PrepareOutput()) engine::Print(*ReporteActivo);
  });
}

VIRELO_API int32_t VIRELO_CALL VireloPrintReport(char* printer, int32_t size) {
  return library::Export("VireloPrintReport", -1, [&]() -> int32_t {
    library::CopyOut("", printer, size);
    if (!library::PrepareOutput()) return -1;
    const engine::PrintedJob job = engine::Print(*ReporteActivo);
    if (job.printer.empty()) return -1;
    library::CopyOut(job.printer, printer, size);
    return job.id;
  });
}

VIRELO_API int32_t VIRELO_CALL VireloWaitPrintJob(const char* printer, int32_t job, int32_t seconds, char* reason,
                                                  int32_t size) {
  return library::Export("VireloWaitPrintJob", -1, [&]() -> int32_t {
    library::CopyOut("", reason, size);
    if (!printer || job <= 0) {
      library::CopyOut(texts::kNoSuchJob, reason, size);
      return -1;
    }
    const platform::JobOutcome outcome = platform::WaitForJob(printer, job, std::max(0, seconds));
    library::CopyOut(outcome.reason, reason, size);
    switch (outcome.state) {
      case platform::JobState::Completed: return VIRELO_JOB_COMPLETED;
      case platform::JobState::Canceled: return VIRELO_JOB_CANCELED;
      case platform::JobState::Aborted: return VIRELO_JOB_ABORTED;
      case platform::JobState::Stopped: return VIRELO_JOB_STOPPED;
      case platform::JobState::Pending:
      case platform::JobState::Held:
      case platform::JobState::Printing: return VIRELO_JOB_PENDING;
      case platform::JobState::Unknown: break;
    }
    return -1;
  });
}

VIRELO_API int32_t VIRELO_CALL VireloFindPrinter(const char* pattern) {
  return library::Export("VireloFindPrinter", -1, [&]() -> int32_t {
    if (!pattern) return -1;
    engine::TQRPrinter::Current();
    return definition::BusqueImpresora(std::string_view(pattern, strnlen(pattern, 255)));
  });
}

// These never touch a report: unlike the others they work from the message sink.
VIRELO_API int32_t VIRELO_CALL AbrirCaja(const char* device, const void* data, int32_t count) {
  return library::Guarded(-1, [&]() -> int32_t {
    return platform::WriteToDevice(device, data, count > 0 ? static_cast<std::size_t>(count) : 0);
  });
}

VIRELO_API void VIRELO_CALL VireloSetMessageSink(VireloMessageSink sink, void* context) {
  const library::AtBoundary at;  // not while another thread's message is delivered
  library::Guarded([&] {
    library::g_hostSink = sink;
    platform::SetMessageSink(sink ? library::SinkTrampoline : nullptr, context);
  });
}

VIRELO_API void VIRELO_CALL VireloSetPrintServerDeadline(int32_t seconds) {
  library::Guarded([&] { platform::SetPrintServerDeadline(seconds); });
}

VIRELO_API int32_t VIRELO_CALL VireloExportPdf(const char* path) {
  return library::Export("VireloExportPdf", -1, [&]() -> int32_t {
    if (!ReporteActivo) return -1;
    library::StartOutput(*ReporteActivo);
    return engine::ExportPdf(*ReporteActivo, path ? path : "");
  });
}

VIRELO_API int32_t VIRELO_CALL VireloExportPng(const char* pathPattern, int32_t dpi) {
  return library::Export("VireloExportPng", -1, [&]() -> int32_t {
    if (!ReporteActivo) return -1;
    library::StartOutput(*ReporteActivo);
    return engine::ExportPng(*ReporteActivo, pathPattern ? pathPattern : "", dpi);
  });
}

VIRELO_API int32_t VIRELO_CALL VireloDescribeReport(char* buffer, int32_t size) {
  return library::Export("VireloDescribeReport", -1, [&]() -> int32_t {
    if (!ReporteActivo) return -1;
    // Written in place: a copy of a description of many fields would double its cost.
    const std::size_t capacity = buffer && size > 0 ? static_cast<std::size_t>(size) - 1 : 0;
    const std::size_t length = library::DescribeReport(*ReporteActivo, buffer, capacity);
    if (buffer && size > 0) buffer[std::min(length, capacity)] = '\0';
    return static_cast<int32_t>(length);
  });
}

VIRELO_API int32_t VIRELO_CALL VireloCheckDefinition(const char* path, char* buffer, int32_t size) {
  return library::Export("VireloCheckDefinition", -1, [&]() -> int32_t {
    if (!path) return -1;
    return library::CopyOut(library::CheckDefinition(path), buffer, size);
  });
}

}  // extern "C"
