// Print jobs through the spooler: the printer's DEVMODE set to the paper, a
// device context on it, one document of pages.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <string>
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

// The page's size as the print module words it: to the hundredth of a millimetre.
double HundredthsMm(double points) { return std::round(points / 72 * 2540) / 100; }

short TenthMm(double points) {
  const double v = std::round(points / kPointsPerTenthMm);
  return static_cast<short>(std::clamp(v, 1.0, 32767.0));
}

// The paper a job asks the printer for, in the units DEVMODE takes.
// A driver's own codes may start at DMPAPER_USER itself: the user's size is
// told apart by its dimensions.
struct PaperRequest {
  short size;         // a DMPAPER_ code: a standard one, one of the driver's, or DMPAPER_USER
  short orientation;  // DMORIENT_PORTRAIT or DMORIENT_LANDSCAPE
  short widthTenthMm = 0, lengthTenthMm = 0;  // the user's size; none for a paper by its code

  bool User() const { return widthTenthMm > 0; }
};

// A paper the driver lists, in tenths of a millimetre.
struct DriverPaper {
  short code;
  double width, length;
  std::string name;
};

// The papers the driver offers; none where it does not say.
std::vector<DriverPaper> DriverPapers(HANDLE printer, const std::wstring& name) {
  DWORD needed = 0;
  GetPrinterW(printer, 5, nullptr, 0, &needed);
  std::vector<BYTE> info(std::max<DWORD>(needed, sizeof(PRINTER_INFO_5W)));
  const wchar_t* port = nullptr;
  if (needed && GetPrinterW(printer, 5, info.data(), needed, &needed)) {
    port = reinterpret_cast<const PRINTER_INFO_5W*>(info.data())->pPortName;
  }
  const int count = DeviceCapabilitiesW(name.c_str(), port, DC_PAPERS, nullptr, nullptr);
  if (count <= 0) return {};
  std::vector<WORD> codes(count);
  std::vector<POINT> sizes(count);
  constexpr std::size_t kNameLength = 64;  // each name's buffer, not always terminated
  std::vector<wchar_t> names(count * kNameLength);
  if (DeviceCapabilitiesW(name.c_str(), port, DC_PAPERS, reinterpret_cast<wchar_t*>(codes.data()), nullptr) != count ||
      DeviceCapabilitiesW(name.c_str(), port, DC_PAPERSIZE, reinterpret_cast<wchar_t*>(sizes.data()), nullptr) !=
          count) {
    return {};
  }
  const bool named = DeviceCapabilitiesW(name.c_str(), port, DC_PAPERNAMES, names.data(), nullptr) == count;
  std::vector<DriverPaper> papers;
  for (int i = 0; i < count; ++i) {
    if (sizes[i].x <= 0 || sizes[i].y <= 0) continue;
    const wchar_t* text = names.data() + i * kNameLength;
    papers.push_back({static_cast<short>(codes[i]), double(sizes[i].x), double(sizes[i].y),
                      named ? Utf8FromWide(std::wstring_view(text, wcsnlen(text, kNameLength))) : std::string()});
  }
  return papers;
}

bool SameSize(double w1, double l1, double w2, double l2) {
  return std::abs(w1 - w2) <= kSameSizeTenthMm && std::abs(l1 - l2) <= kSameSizeTenthMm;
}

// The paper itself: one the driver lists, a standard size where the driver
// lists none, either way round; else the size as the user's own.
PaperRequest PaperFor(const std::vector<DriverPaper>& papers, double widthPt, double lengthPt) {
  const double w = widthPt / kPointsPerTenthMm, l = lengthPt / kPointsPerTenthMm;
  for (const DriverPaper& p : papers) {
    if (SameSize(p.width, p.length, w, l)) return {p.code, DMORIENT_PORTRAIT};
  }
  for (const DriverPaper& p : papers) {
    if (SameSize(p.length, p.width, w, l)) return {p.code, DMORIENT_LANDSCAPE};
  }
  if (papers.empty()) {
    if (const StandardPaper* p = StandardOf(w, l)) return {p->code, DMORIENT_PORTRAIT};
    if (const StandardPaper* p = StandardOf(l, w)) return {p->code, DMORIENT_LANDSCAPE};
  }
  return {DMPAPER_USER, DMORIENT_PORTRAIT, TenthMm(widthPt), TenthMm(lengthPt)};
}

// Where the driver has not the paper: the smallest it lists that holds the
// page, else the one that falls least short, turned as the page is; the
// print module chooses the same way.
const DriverPaper* NearestPaper(const std::vector<DriverPaper>& papers, double w, double l, bool turned) {
  const DriverPaper* best = nullptr;
  bool bestHolds = false;
  double bestScore = 0;
  for (const DriverPaper& p : papers) {
    const double pw = turned ? p.length : p.width, pl = turned ? p.width : p.length;
    const bool holds = pw >= w - kSameSizeTenthMm && pl >= l - kSameSizeTenthMm;
    const double score = holds ? pw * pl : std::hypot(std::max(0.0, w - pw), std::max(0.0, l - pl));
    if (!best || (holds && !bestHolds) || (holds == bestHolds && score < bestScore)) {
      best = &p, bestHolds = holds, bestScore = score;
    }
  }
  return best;
}

// Millimetres from tenths; whole where the driver's figure is a rounding off one.
double Millimetres(double tenths) {
  const double mm = tenths / 10;
  return std::abs(mm - std::round(mm)) <= 0.15 ? std::round(mm) : std::round(tenths) / 10;
}

// "210 x 297 mm (A4)": a standard size by its own figures, the rest by the driver's.
std::string PaperText(const DriverPaper& p) {
  const StandardPaper* standard = StandardOf(p.width, p.length);
  const double w = standard ? standard->widthTenthMm / 10 : Millimetres(p.width);
  const double l = standard ? standard->lengthTenthMm / 10 : Millimetres(p.length);
  std::string text = texts::SizeInMm(w, l);
  if (!p.name.empty()) text += " (" + p.name + ")";
  return text;
}

void PutPaper(DEVMODEW* mode, const PaperRequest& paper) {
  mode->dmFields &= ~(DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_FORMNAME);
  mode->dmFields |= DM_ORIENTATION | DM_PAPERSIZE;
  mode->dmPaperSize = paper.size;
  mode->dmOrientation = paper.orientation;
  if (paper.User()) {
    mode->dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    mode->dmPaperWidth = paper.widthTenthMm;
    mode->dmPaperLength = paper.lengthTenthMm;
  }
}

// A driver that takes the user's size answers with it; one that does not
// puts a paper of its own in its place, which is what it would print on.
bool KeepsUserSize(const DEVMODEW* mode, const PaperRequest& paper) {
  return mode->dmPaperSize == DMPAPER_USER && SameSize(mode->dmPaperWidth, mode->dmPaperLength,
                                                       paper.widthTenthMm, paper.lengthTenthMm);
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
  std::string notice;  // the paper is not the one asked for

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
  std::vector<BYTE> defaults(static_cast<std::size_t>(size));
  if (DocumentPropertiesW(nullptr, handle.h, name.data(), reinterpret_cast<DEVMODEW*>(defaults.data()), nullptr,
                          DM_OUT_BUFFER) != IDOK) {
    s.Fail(GetLastError());
  }
  // The defaults with the paper put in, as the driver settles them.
  std::vector<BYTE> buffer;
  DEVMODEW* mode = nullptr;
  const auto settle = [&](const PaperRequest& paper) {
    buffer = defaults;
    mode = reinterpret_cast<DEVMODEW*>(buffer.data());
    PutPaper(mode, paper);
    if (DocumentPropertiesW(nullptr, handle.h, name.data(), mode, mode, DM_IN_BUFFER | DM_OUT_BUFFER) != IDOK) {
      s.Fail(GetLastError());
    }
  };
  const std::vector<DriverPaper> papers = DriverPapers(handle.h, name);
  const PaperRequest paper = PaperFor(papers, paperWidthPt, paperLengthPt);
  settle(paper);
  double fit = 1;
  if (paper.User() && !KeepsUserSize(mode, paper)) {
    // Silence here would print on whatever the driver put in the size's
    // place; the job goes on the nearest paper it has, the page fitted to it.
    const double w = paperWidthPt / kPointsPerTenthMm, l = paperLengthPt / kPointsPerTenthMm;
    const bool turned = w > l;
    if (const DriverPaper* nearest = NearestPaper(papers, w, l, turned)) {
      settle({nearest->code, static_cast<short>(turned ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT)});
      const double sheetW = turned ? nearest->length : nearest->width;
      const double sheetL = turned ? nearest->width : nearest->length;
      fit = std::min({1.0, sheetW / w, sheetL / l});
      s.notice = texts::PaperReplaced(printer, texts::SizeInMm(HundredthsMm(paperWidthPt), HundredthsMm(paperLengthPt)),
                                      PaperText(*nearest));
    }
  }

  s.dc = CreateDCW(L"WINSPOOL", name.c_str(), nullptr, mode);
  if (!s.dc) s.Fail(GetLastError());
  s.dpiX = GetDeviceCaps(s.dc, LOGPIXELSX);
  s.dpiY = GetDeviceCaps(s.dc, LOGPIXELSY);
  if (s.dpiX <= 0 || s.dpiY <= 0) s.Fail(0);
  // Logical units at the across resolution both ways, so one scale serves.
  s.mapped = s.dpiX != s.dpiY;
  s.scale = s.dpiX / 72.0 * fit;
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
const std::string& PrinterDc::Notice() const { return state_->notice; }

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
