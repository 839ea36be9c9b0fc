// Print jobs through the spooler: the printer's DEVMODE set to the paper, a
// device context on it, one document of pages.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/errors.h"
#include "platform/printer_dc.h"
#include "platform/win32_text.h"
#include "texts/texts.h"

namespace virelo::platform {
namespace {

constexpr double kPointsPerTenthMm = 72.0 / 254.0;
// Paper within this of a standard size is that size: sizes given in inches
// or rounded to whole millimetres or points land here.
constexpr double kSameSizeTenthMm = 10.0;

struct StandardPaper {
  short code;
  double widthTenthMm, lengthTenthMm;
};

constexpr StandardPaper kStandardPapers[] = {
    {DMPAPER_LETTER, 2159, 2794},
    {DMPAPER_TABLOID, 2794, 4318},
    {DMPAPER_LEGAL, 2159, 3556},
    {DMPAPER_EXECUTIVE, 1841.5, 2667},
    {DMPAPER_A3, 2970, 4200},
    {DMPAPER_A4, 2100, 2970},
    {DMPAPER_A5, 1480, 2100},
    {DMPAPER_B4, 2570, 3640},  // the JIS sizes, as the codes name them
    {DMPAPER_B5, 1820, 2570},
    {DMPAPER_FOLIO, 2159, 3302},
};

const StandardPaper* StandardOf(double widthTenthMm, double lengthTenthMm) {
  for (const StandardPaper& p : kStandardPapers) {
    if (std::abs(p.widthTenthMm - widthTenthMm) <= kSameSizeTenthMm &&
        std::abs(p.lengthTenthMm - lengthTenthMm) <= kSameSizeTenthMm) {
      return &p;
    }
  }
  return nullptr;
}

short TenthMm(double points) {
  const double v = std::round(points / kPointsPerTenthMm);
  return static_cast<short>(std::clamp(v, 1.0, 32767.0));
}

// The paper a job asks the printer for, in the units DEVMODE takes.
struct PaperRequest {
  short size;         // a DMPAPER_ code, or DMPAPER_USER
  short orientation;  // DMORIENT_PORTRAIT or DMORIENT_LANDSCAPE
  short widthTenthMm, lengthTenthMm;  // only with DMPAPER_USER
};

PaperRequest PaperFor(double widthPt, double lengthPt) {
  const double w = widthPt / kPointsPerTenthMm, l = lengthPt / kPointsPerTenthMm;
  if (const StandardPaper* p = StandardOf(w, l)) return {p->code, DMORIENT_PORTRAIT, 0, 0};
  if (const StandardPaper* p = StandardOf(l, w)) return {p->code, DMORIENT_LANDSCAPE, 0, 0};
  return {DMPAPER_USER, DMORIENT_PORTRAIT, TenthMm(widthPt), TenthMm(lengthPt)};
}

struct PrinterHandle {
  HANDLE h = nullptr;
  ~PrinterHandle() {
    if (h) ClosePrinter(h);
  }
};

}  // namespace

struct PrinterDc::State {
  std::string printer;  // for the messages
  HDC dc = nullptr;
  bool started = false;  // a document is open
  int id = 0;            // the spooler's job
  bool mapped = false;   // the resolution differs across: logical units are made square
  double originX = 0, originY = 0, scale = 1;
  int dpiX = 0, dpiY = 0;

  [[noreturn]] void Fail(DWORD code) const {
    // Some calls fail without saying why.
    throw PlatformError(texts::CannotPrint(printer, code ? SystemMessage(code) : std::string(texts::kPrintSystemSilent)));
  }

  ~State() {
    if (started) AbortDoc(dc);
    if (dc) DeleteDC(dc);
  }
};

PrinterDc::PrinterDc(const std::string& printer, const std::string& title, double paperWidthPt, double paperLengthPt)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.printer = printer;
  std::wstring name = WideFromHost(printer);

  // The printer's own settings with the paper put in, as its driver accepts them.
  PrinterHandle handle;
  if (!OpenPrinterW(name.data(), &handle.h, nullptr)) s.Fail(GetLastError());
  const LONG size = DocumentPropertiesW(nullptr, handle.h, name.data(), nullptr, nullptr, 0);
  if (size <= 0) s.Fail(GetLastError());
  std::vector<BYTE> buffer(static_cast<std::size_t>(size));
  auto* mode = reinterpret_cast<DEVMODEW*>(buffer.data());
  if (DocumentPropertiesW(nullptr, handle.h, name.data(), mode, nullptr, DM_OUT_BUFFER) != IDOK) s.Fail(GetLastError());
  const PaperRequest paper = PaperFor(paperWidthPt, paperLengthPt);
  mode->dmFields &= ~(DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_FORMNAME);
  mode->dmFields |= DM_ORIENTATION;
  mode->dmPaperSize = paper.size;
  mode->dmOrientation = paper.orientation;
  if (paper.size == DMPAPER_USER) {
    // Width and length override the size code; a driver that lists no user
    // size would drop the code and with it the dimensions.
    mode->dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    mode->dmPaperWidth = paper.widthTenthMm;
    mode->dmPaperLength = paper.lengthTenthMm;
  } else {
    mode->dmFields |= DM_PAPERSIZE;
  }
  if (DocumentPropertiesW(nullptr, handle.h, name.data(), mode, mode, DM_IN_BUFFER | DM_OUT_BUFFER) != IDOK) {
    s.Fail(GetLastError());
  }

  s.dc = CreateDCW(L"WINSPOOL", name.c_str(), nullptr, mode);
  if (!s.dc) s.Fail(GetLastError());
  s.dpiX = GetDeviceCaps(s.dc, LOGPIXELSX);
  s.dpiY = GetDeviceCaps(s.dc, LOGPIXELSY);
  if (s.dpiX <= 0 || s.dpiY <= 0) s.Fail(0);
  // Logical units at the across resolution both ways, so one scale serves.
  s.mapped = s.dpiX != s.dpiY;
  s.scale = s.dpiX / 72.0;
  s.originX = -GetDeviceCaps(s.dc, PHYSICALOFFSETX);
  s.originY = -GetDeviceCaps(s.dc, PHYSICALOFFSETY) * static_cast<double>(s.dpiX) / s.dpiY;

  std::wstring document = WideFromHost(title);
  DOCINFOW info{};
  info.cbSize = sizeof info;
  info.lpszDocName = document.c_str();
  SetLastError(0);
  s.id = StartDocW(s.dc, &info);
  if (s.id <= 0) s.Fail(GetLastError());
  s.started = true;
}

PrinterDc::~PrinterDc() = default;

void* PrinterDc::Dc() const { return state_->dc; }
int PrinterDc::Id() const { return state_->id; }
double PrinterDc::OriginX() const { return state_->originX; }
double PrinterDc::OriginY() const { return state_->originY; }
double PrinterDc::Scale() const { return state_->scale; }

void PrinterDc::StartPage() {
  State& s = *state_;
  SetLastError(0);
  if (::StartPage(s.dc) <= 0) s.Fail(GetLastError());
  // Some drivers reset the context for each page: map it every time.
  if (s.mapped) {
    SetMapMode(s.dc, MM_ANISOTROPIC);
    SetWindowExtEx(s.dc, s.dpiX, s.dpiX, nullptr);
    SetViewportExtEx(s.dc, s.dpiX, s.dpiY, nullptr);
  }
}

void PrinterDc::EndPage() {
  State& s = *state_;
  SetLastError(0);
  if (::EndPage(s.dc) <= 0) s.Fail(GetLastError());
}

void PrinterDc::Finish() {
  State& s = *state_;
  SetLastError(0);
  const int result = EndDoc(s.dc);
  s.started = false;
  if (result > 0) return;
  // Where the spooler hands the job over at once, a server that is down or
  // refuses jobs fails it here, with a code that does not say which.
  const DWORD code = GetLastError();
  throw PlatformError(texts::CannotPrint(
      s.printer, texts::JobNotTaken(code ? SystemMessage(code) : std::string(texts::kPrintSystemSilent))));
}

}  // namespace virelo::platform
