// The preview window on Win32. It knows pages only as the document gives
// them: a count, sizes, and painting by the core into a device context.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/gui_win32.h"
#include "platform/win32_text.h"
#include "texts/texts.h"

namespace virelo::platform::win32 {
namespace {

constexpr int kPad = 16;  // grey border around the sheet, in device pixels
constexpr double kZoomStep = 1.25;
constexpr COLORREF kBorder = RGB(191, 191, 191);
constexpr wchar_t kFrameClass[] = L"VireloPreview";
constexpr wchar_t kPageClass[] = L"VireloPreviewPage";
constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshMs = 250;  // how often a preview that follows its files asks for new pages

// The two fitted modes are worked out anew from the page and window size whenever Scale is asked;
// only Fixed uses the stored scale_.
enum class Zoom { FitPage, FitWidth, Fixed };

enum Control : int {
  kFirst = 100,
  kPrevious,
  kEntry,
  kNext,
  kLast,
  kLabel,
  kFitPage,
  kFitWidth,
  kActualSize,
  kZoomOut,
  kZoomIn,
  kPrint,
  kSave,
  kClose,
  kFollowed,
  kPageArea,
};

// The tool row from left to right; a null caption on a button is a gap.
struct Tool {
  int id;
  const char* caption;
  const char* tip;
};
// Build and Layout both walk this table, so a new button needs only an id, an entry here and a
// case in Command. kFollowed stays last because its width is whatever the row has left.
constexpr Tool kTools[] = {
    {kFirst, "|<", texts::kFirstPage},
    {kPrevious, "<", texts::kPreviousPage},
    {kEntry, nullptr, nullptr},
    {kNext, ">", texts::kNextPage},
    {kLast, ">|", texts::kLastPage},
    {kLabel, nullptr, nullptr},
    {0, nullptr, nullptr},
    {kFitPage, texts::kFitPage, texts::kFitPage},
    {kFitWidth, texts::kFitWidth, texts::kFitWidth},
    {kActualSize, "100 %", texts::kActualSize},
    {kZoomOut, "-", texts::kZoomOut},
    {kZoomIn, "+", texts::kZoomIn},
    {0, nullptr, nullptr},
    {kPrint, texts::kPrint, texts::kPrint},
    {kSave, texts::kSaveAsPdf, texts::kSaveAsPdf},
    {0, nullptr, nullptr},
    {kClose, texts::kClose, texts::kClose},
    {kFollowed, nullptr, nullptr},
};

// Asks by the address of this very function, which gives the module this code is linked into, be
// it a library or the host's program. The reference count is untouched, so there is nothing to
// release.
HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

// The narrow file functions take the ANSI code page. A name it cannot spell
// goes by its short form, which exists once the file does.
std::string NarrowPath(const std::wstring& path) {
  // The first call only measures, terminator included; the second fills the buffer, and the resize
  // drops the terminator. lossy reports that some character had to be replaced by the default one.
  auto narrow = [](const std::wstring& wide, bool& lossy) {
    BOOL defaulted = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr, 0, nullptr, &defaulted);
    std::string out(static_cast<std::size_t>(std::max(n, 1)), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, out.data(), n, nullptr, &defaulted);
    out.resize(std::strlen(out.c_str()));
    lossy = defaulted != FALSE;
    return out;
  };
  bool lossy = false;
  std::string direct = narrow(path, lossy);
  if (!lossy) return direct;
  // Creates the file, or empties the one the user agreed in the save dialog to replace, because a
  // short name can be asked only of a file that exists.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  std::wstring shortPath(MAX_PATH, L'\0');
  const DWORD n = GetShortPathNameW(path.c_str(), shortPath.data(), MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return direct;
  shortPath.resize(n);
  std::string viaShort = narrow(shortPath, lossy);
  return lossy ? direct : viaShort;
}

// Window classes registered for one preview and taken back after it: the
// library may be unloaded and loaded again, and a class would outlive it.
class Classes {
 public:
  Classes(HINSTANCE module, WNDPROC frame, WNDPROC page) : module_(module) {
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.hInstance = module;
    c.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    c.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    c.lpfnWndProc = frame;
    c.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    c.lpszClassName = kFrameClass;
    frame_ = RegisterClassExW(&c) != 0;
    c.style = CS_HREDRAW | CS_VREDRAW;
    c.lpfnWndProc = page;
    c.hbrBackground = nullptr;  // painted whole from the back buffer
    c.hIcon = nullptr;
    c.lpszClassName = kPageClass;
    page_ = RegisterClassExW(&c) != 0;
  }
  // A class cannot be unregistered while a window of it exists, so the PreviewWindow must be gone
  // before this runs.
  ~Classes() {
    if (page_) UnregisterClassW(kPageClass, module_);
    if (frame_) UnregisterClassW(kFrameClass, module_);
  }
  Classes(const Classes&) = delete;
  Classes& operator=(const Classes&) = delete;
  bool Ok() const { return frame_ && page_; }

 private:
  HINSTANCE module_;
  bool frame_ = false;
  bool page_ = false;
};

// One preview: a frame with the tool row and, below it, the page area that shows one sheet.
// Paging, zooming and scrolling change current_, zoom_ or the scroll offsets and then call
// UpdateScrollBars; that clamps the offsets and invalidates the page area, and Paint draws from
// the same fields. The window procedures find the object through GWLP_USERDATA, so it must stay at
// its address while the windows live, hence no copying.
class PreviewWindow {
 public:
  PreviewWindow(gui::PreviewDocument& document, HINSTANCE module) : doc_(document), module_(module) {}
  // frame_ is null when the user has closed the window already. The font goes last because the
  // controls draw with it until they are destroyed with the frame.
  ~PreviewWindow() {
    if (frame_) DestroyWindow(frame_);
    if (font_) DeleteObject(font_);
  }
  PreviewWindow(const PreviewWindow&) = delete;
  PreviewWindow& operator=(const PreviewWindow&) = delete;

  bool Show(const std::string& title) {
    pages_ = std::max(1, doc_.PageCount());
    title_ = title.empty() ? std::string(texts::kPreviewTitle) : title;
    fileName_ = title.empty() ? std::string(texts::kDefaultFileName) : title;
    const std::wstring caption = WideFromUtf8(title_);
    // WM_NCCREATE and WM_CREATE run inside this call, so when it returns FrameProc has set frame_
    // and Build has made the controls.
    frame_ = CreateWindowExW(0, kFrameClass, caption.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                             CW_USEDEFAULT, 900, 700, nullptr, nullptr, module_, this);
    if (!frame_ || !page_) return false;
    GoTo(0);
    if (doc_.Follows()) SetTimer(frame_, kRefreshTimer, kRefreshMs, nullptr);
    ShowWindow(frame_, SW_SHOWMAXIMIZED);
    UpdateWindow(frame_);
    SetForegroundWindow(frame_);
    SetFocus(page_);
    return true;
  }

  bool Closed() const { return frame_ == nullptr; }

  // Keys for the whole window, whichever control has the focus; true when taken.
  bool Key(const MSG& msg) {
    // The loop in RunPreview brings the messages of the host's windows here too; those are left
    // alone.
    if (msg.message != WM_KEYDOWN || !frame_ || (msg.hwnd != frame_ && !IsChild(frame_, msg.hwnd))) return false;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    switch (msg.wParam) {
      case VK_ESCAPE: PostMessageW(frame_, WM_CLOSE, 0, 0); return true;
      case VK_NEXT: GoTo(current_ + 1); return true;
      case VK_PRIOR: GoTo(current_ - 1); return true;
      case VK_HOME: GoTo(0); return true;
      case VK_END: GoTo(pages_ - 1); return true;
      case VK_RETURN:
        if (msg.hwnd != entry_) return false;
        GoToTyped();
        return true;
      // With or without Ctrl: page numbers never need these keys.
      case VK_ADD:
      case VK_OEM_PLUS: ZoomBy(kZoomStep); return true;
      case VK_SUBTRACT:
      case VK_OEM_MINUS: ZoomBy(1 / kZoomStep); return true;
      case '0':
      case VK_NUMPAD0:
        // A plain 0 is typed into the page number.
        if (!control) return false;
        SetZoom(Zoom::Fixed, ScreenScale());
        return true;
      default: return false;
    }
  }

  // Passes each message to the object behind the window. Messages before WM_NCCREATE or after
  // WM_NCDESTROY find no object and get the default handling. frame_ is set here and not from
  // CreateWindowExW's result, because Build needs it as the parent while that call is still
  // running.
  static LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
      auto* self = static_cast<PreviewWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      self->frame_ = hwnd;
    }
    auto* self = reinterpret_cast<PreviewWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, message, w, l);
    // Nothing may unwind through the system's frames.
    try {
      return self->OnFrame(hwnd, message, w, l);
    } catch (...) {
      return DefWindowProcW(hwnd, message, w, l);
    }
  }

  // Works as FrameProc does, but leaves page_ alone: Build sets it once the window exists, so a
  // WM_SIZE sent during creation finds it null and UpdateScrollBars does nothing.
  static LRESULT CALLBACK PageProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
      auto* self = static_cast<PreviewWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<PreviewWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, message, w, l);
    try {
      return self->OnPage(hwnd, message, w, l);
    } catch (...) {
      return DefWindowProcW(hwnd, message, w, l);
    }
  }

 private:
  //----- building the window
  HWND Child(const wchar_t* cls, const std::string& text, DWORD style, int id, DWORD exStyle = 0) {
    HWND child = CreateWindowExW(exStyle, cls, WideFromUtf8(text).c_str(),
                                 WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, frame_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), module_, nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return child;
  }

  // Runs inside WM_CREATE. The font comes first because Child hands it to each control; a null
  // font_ leaves them with the system's default, and Layout then measures with a stock font.
  void Build() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    font_ = SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)
                ? CreateFontIndirectW(&metrics.lfMessageFont)
                : nullptr;
    tips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, frame_, nullptr, module_, nullptr);
    for (const Tool& tool : kTools) {
      HWND control = nullptr;
      if (tool.id == kEntry) {
        control = entry_ = Child(WC_EDITW, "", ES_RIGHT | ES_AUTOHSCROLL | WS_TABSTOP, kEntry, WS_EX_CLIENTEDGE);
      } else if (tool.id == kLabel) {
        control = label_ = Child(WC_STATICW, "", SS_LEFT | SS_CENTERIMAGE, kLabel);
      } else if (tool.id == kFollowed) {
        control = followed_ = Child(WC_STATICW, "", SS_LEFT | SS_CENTERIMAGE | SS_ENDELLIPSIS, kFollowed);
      } else if (tool.id != 0) {
        control = Child(WC_BUTTONW, tool.caption, BS_PUSHBUTTON | WS_TABSTOP, tool.id);
      }
      if (control && tool.tip && tips_) {
        std::wstring tip = WideFromUtf8(tool.tip);
        TOOLINFOW info{};
        info.cbSize = TTTOOLINFOW_V2_SIZE;  // what every version of the controls takes
        info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        info.hwnd = frame_;
        info.uId = reinterpret_cast<UINT_PTR>(control);
        info.lpszText = tip.data();
        SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
      }
    }
    page_ = CreateWindowExW(0, kPageClass, L"", WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, 0, 0, 10, 10, frame_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPageArea)), module_, this);
  }

  // The tool row sized to its captions; the page area takes the rest.
  void Layout() {
    RECT client;
    GetClientRect(frame_, &client);
    HDC dc = GetDC(frame_);
    HGDIOBJ old = SelectObject(dc, font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
    SIZE m{};
    GetTextExtentPoint32W(dc, L"M", 1, &m);
    const int height = m.cy + 12;
    int x = 4;
    for (const Tool& tool : kTools) {
      int width = 12;
      if (tool.id == kEntry) {
        width = m.cx * 4 + 8;
      } else if (tool.id == kLabel) {
        const std::wstring widest = WideFromUtf8(texts::PageOf(pages_, pages_));
        SIZE s{};
        GetTextExtentPoint32W(dc, widest.c_str(), static_cast<int>(widest.size()), &s);
        width = static_cast<int>(s.cx) + 16;
      } else if (tool.id == kFollowed) {
        // The control starts at x + 8, so this leaves 8 pixels at the right edge: with x = 700 in
        // a client 900 wide it spans 708 to 892.
        width = std::max(0, static_cast<int>(client.right) - x - 16);  // the rest of the row
      } else if (tool.id != 0) {
        const std::wstring caption = WideFromUtf8(tool.caption);
        SIZE s{};
        GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &s);
        width = std::max(static_cast<int>(s.cx) + 16, height);
      }
      // A one-line edit keeps its text at the top: it gets no more height than the text needs.
      const int h = tool.id == kEntry ? std::min(height, static_cast<int>(m.cy) + 8) : height;
      if (tool.id != 0) MoveWindow(GetDlgItem(frame_, tool.id), x + 8, 4 + (height - h) / 2, width, h, TRUE);
      x += width + 2;
    }
    SelectObject(dc, old);
    ReleaseDC(frame_, dc);
    const int top = height + 8;
    // A new size sends the page area WM_SIZE, which updates its scroll bars. A frame shorter than
    // the tool row gives it height 0.
    MoveWindow(page_, 0, top, client.right, std::max(0L, client.bottom - top), TRUE);
  }

  LRESULT OnFrame(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
      case WM_CREATE: Build(); return page_ ? 0 : -1;
      case WM_SIZE: Layout(); return 0;
      case WM_COMMAND:
        if (HIWORD(w) == BN_CLICKED) Command(LOWORD(w));
        return 0;
      // The wheel goes to the control with the focus, which passes it up to here. OnPage has to
      // keep handling it itself: DefWindowProcW in a child would send it back to this frame
      // without end.
      case WM_MOUSEWHEEL: return SendMessageW(page_, message, w, l);
      case WM_TIMER:
        if (w == kRefreshTimer) Refresh();
        return 0;
      case WM_SETFOCUS:
        if (page_) SetFocus(page_);
        return 0;
      case WM_CLOSE: DestroyWindow(hwnd); return 0;
      // The last message the frame gets, after its children are gone. Nulling frame_ ends the loop
      // in RunPreview, and the cleared handles keep later calls off dead windows.
      case WM_NCDESTROY:
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        frame_ = page_ = entry_ = label_ = tips_ = followed_ = nullptr;
        return DefWindowProcW(hwnd, message, w, l);
      default: return DefWindowProcW(hwnd, message, w, l);
    }
  }

  void Command(int id) {
    switch (id) {
      case kFirst: GoTo(0); break;
      case kPrevious: GoTo(current_ - 1); break;
      case kNext: GoTo(current_ + 1); break;
      case kLast: GoTo(pages_ - 1); break;
      case kFitPage: SetZoom(Zoom::FitPage, 1); break;
      case kFitWidth: SetZoom(Zoom::FitWidth, 1); break;
      case kActualSize: SetZoom(Zoom::Fixed, ScreenScale()); break;
      case kZoomOut: ZoomBy(1 / kZoomStep); break;
      case kZoomIn: ZoomBy(kZoomStep); break;
      case kPrint: doc_.Print(); break;
      case kSave: SaveAs(); break;
      case kClose: PostMessageW(frame_, WM_CLOSE, 0, 0); return;
      default: return;
    }
    // The keys act on the page again, not on the button just pressed.
    if (page_ && GetFocus() != entry_) SetFocus(page_);
  }

  //----- pages and zoom
  static double ScreenScale() {
    // Pixels per point that show a page at its real size: 96 dpi gives 96 / 72 = 1.33, 144 dpi
    // gives 2. 96 dpi is assumed when the screen cannot be asked.
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return (dpi > 0 ? dpi : 96) / 72.0;
  }

  void PageSize(double& width, double& height) const {
    doc_.PageSize(current_, width, height);
    // Scale divides by these, so a page of size 0 counts as one point.
    width = std::max(width, 1.0);
    height = std::max(height, 1.0);
  }

  // The page area's size with no scroll bar shown.
  SIZE AreaSize() const {
    // The window rectangle includes the scroll bars, so the fitted scale does not change when a
    // bar appears and cannot make it flip on and off.
    RECT r{};
    GetWindowRect(page_, &r);
    return {r.right - r.left, r.bottom - r.top};
  }

  // Device pixels per point for the current zoom and window size.
  double Scale() const {
    if (zoom_ == Zoom::Fixed) return scale_;
    double pw = 0, ph = 0;
    PageSize(pw, ph);
    const SIZE area = AreaSize();
    // Example: an A4 sheet of 595 by 842 points in an area of 1000 by 874 leaves 968 by 842, and
    // FitPage takes the smaller of 968 / 595 = 1.63 and 842 / 842 = 1. FitWidth sets a vertical
    // bar's width aside whether or not it shows: with 17 pixels it gets 951 / 595 = 1.60.
    const double w = area.cx - 2.0 * kPad - (zoom_ == Zoom::FitWidth ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    const double h = area.cy - 2.0 * kPad;
    const double byWidth = w / pw;
    const double fit = zoom_ == Zoom::FitWidth ? byWidth : std::min(byWidth, h / ph);
    return std::max(0.05, fit);
  }

  // The sheet with its border, in device pixels.
  SIZE Content() const {
    const double s = Scale();
    double pw = 0, ph = 0;
    PageSize(pw, ph);
    return {static_cast<LONG>(std::ceil(pw * s + 2 * kPad)), static_cast<LONG>(std::ceil(ph * s + 2 * kPad))};
  }

  // Shows the scroll bars the content needs, sized to what stays in view.
  void UpdateScrollBars() {
    // ShowScrollBar resizes the client area, and the WM_SIZE from that calls this method again;
    // updating_ turns that inner call away.
    if (!page_ || updating_) return;
    updating_ = true;
    const SIZE area = AreaSize(), content = Content();
    const int bar = GetSystemMetrics(SM_CXVSCROLL), barH = GetSystemMetrics(SM_CYHSCROLL);
    // Each bar takes room from the other direction, so the vertical one is decided twice. Content
    // of 510 by 390 in an area of 500 by 400 with bars of 17: no vertical bar at first, a
    // horizontal one as 510 > 500, then a vertical one too as 390 > 383.
    bool vertical = content.cy > area.cy;
    const bool horizontal = content.cx > area.cx - (vertical ? bar : 0);
    vertical = vertical || (horizontal && content.cy > area.cy - barH);
    const int viewW = area.cx - (vertical ? bar : 0), viewH = area.cy - (horizontal ? barH : 0);
    // The one place that limits the offsets: callers may set any value first. In the example the
    // view is 483 wide, so scrollX_ ends at 510 - 483 = 27 at most.
    scrollX_ = std::clamp(scrollX_, 0, std::max(0, static_cast<int>(content.cx) - viewW));
    scrollY_ = std::clamp(scrollY_, 0, std::max(0, static_cast<int>(content.cy) - viewH));
    ShowScrollBar(page_, SB_HORZ, horizontal);
    ShowScrollBar(page_, SB_VERT, vertical);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (horizontal) {
      // The range is inclusive and the bar stops at nMax - nPage + 1, here 509 - 483 + 1 = 27, the
      // same limit as the clamp.
      info.nMax = content.cx - 1;
      info.nPage = static_cast<UINT>(viewW);
      info.nPos = scrollX_;
      SetScrollInfo(page_, SB_HORZ, &info, TRUE);
    }
    if (vertical) {
      info.nMax = content.cy - 1;
      info.nPage = static_cast<UINT>(viewH);
      info.nPos = scrollY_;
      SetScrollInfo(page_, SB_VERT, &info, TRUE);
    }
    updating_ = false;
    InvalidateRect(page_, nullptr, FALSE);
  }

  void SetZoom(Zoom zoom, double scale) {
    zoom_ = zoom;
    scale_ = std::clamp(scale, 0.05, 16.0);
    UpdateScrollBars();
  }

  void ZoomBy(double factor) { SetZoom(Zoom::Fixed, Scale() * factor); }

  // Takes any number and stops at the first or last page, so callers need not check. The new page
  // starts at its top, while the sideways position stays.
  void GoTo(int page) {
    current_ = std::clamp(page, 0, pages_ - 1);
    SetWindowTextW(entry_, std::to_wstring(current_ + 1).c_str());
    SetWindowTextW(label_, WideFromUtf8(texts::PageOf(current_ + 1, pages_)).c_str());
    scrollY_ = 0;
    UpdateScrollBars();
  }

  // New pages keep the page number, the zoom and the scrolling the user was
  // on; the page number comes down only when the report got shorter.
  void Refresh() {
    // A message box the host shows while reading runs the loop: no second refresh inside the first.
    if (refreshing_ || !frame_) return;
    refreshing_ = true;
    std::string status;
    // 0 means nothing to show, a negative answer only a new status text, a positive one new pages
    // as well.
    const int answer = doc_.Refresh(status);
    refreshing_ = false;
    // The window may have been closed while the document was reading, so frame_ is looked at
    // again.
    if (answer == 0 || !frame_) return;
    SetWindowTextW(followed_, WideFromUtf8(status).c_str());
    if (answer < 0) return;
    pages_ = std::max(1, doc_.PageCount());
    current_ = std::clamp(current_, 0, pages_ - 1);
    SetWindowTextW(entry_, std::to_wstring(current_ + 1).c_str());
    SetWindowTextW(label_, WideFromUtf8(texts::PageOf(current_ + 1, pages_)).c_str());
    Layout();  // the page count's label may have grown
    // Called even though Layout moves the page area: with its size unchanged no WM_SIZE comes, and
    // the new pages would not be drawn.
    UpdateScrollBars();
  }

  // Anything but a number keeps the page and shows its number again.
  void GoToTyped() {
    wchar_t text[32] = {};
    GetWindowTextW(entry_, text, 32);
    wchar_t* end = nullptr;
    const long n = std::wcstol(text, &end, 10);
    const bool number = end != text && *end == L'\0';
    // The limits keep the conversion to int and the - 1 within range: 0 or -3 goes to the first
    // page, and GoTo cuts a number that is too high to the last.
    GoTo(number ? static_cast<int>(std::clamp<long>(n, 1, 1 << 30)) - 1 : current_);
    SendMessageW(entry_, EM_SETSEL, 0, -1);
  }

  void Scroll(int bar, int to) {
    if (bar == SB_VERT) scrollY_ = to;
    if (bar == SB_HORZ) scrollX_ = to;
    UpdateScrollBars();
  }

  void OnScrollBar(int bar, WORD request) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    if (!GetScrollInfo(page_, bar, &info)) return;
    const int line = 40, page = static_cast<int>(info.nPage);
    int to = info.nPos;
    switch (request) {
      case SB_LINEUP: to -= line; break;
      case SB_LINEDOWN: to += line; break;
      case SB_PAGEUP: to -= page; break;
      case SB_PAGEDOWN: to += page; break;
      case SB_TOP: to = info.nMin; break;
      case SB_BOTTOM: to = info.nMax; break;
      case SB_THUMBTRACK:
      // Taken from the bar because the message itself carries only 16 bits of the position.
      case SB_THUMBPOSITION: to = info.nTrackPos; break;
      default: return;
    }
    Scroll(bar, to);
  }

  void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    const int w = std::max(1L, client.right), h = std::max(1L, client.bottom);
    // Drawn whole off screen, then copied: no flicker between border and sheet.
    HDC buffer = CreateCompatibleDC(dc);
    // Made for the window's context: a fresh memory context holds a monochrome bitmap, and one
    // made for that would have no colours.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
    if (buffer && bitmap) {
      HGDIOBJ old = SelectObject(buffer, bitmap);
      HBRUSH border = CreateSolidBrush(kBorder);
      FillRect(buffer, &client, border);
      DeleteObject(border);
      const double s = Scale();
      double pw = 0, ph = 0;
      PageSize(pw, ph);
      // Centred while there is room: a sheet 595 wide in 1000 starts at 202.5, floored to 202. A
      // wider sheet starts at the border and is moved by scrollX_.
      const double x = std::max<double>(kPad, (w - pw * s) / 2);
      doc_.Paint(current_, buffer, std::floor(x) - scrollX_, kPad - scrollY_, s);
      BitBlt(dc, 0, 0, w, h, buffer, 0, 0, SRCCOPY);
      SelectObject(buffer, old);
    }
    if (bitmap) DeleteObject(bitmap);
    if (buffer) DeleteDC(buffer);
    EndPaint(hwnd, &ps);
  }

  LRESULT OnPage(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
      case WM_PAINT: Paint(hwnd); return 0;
      case WM_ERASEBKGND: return 1;
      case WM_SIZE: UpdateScrollBars(); return 0;
      case WM_VSCROLL: OnScrollBar(SB_VERT, LOWORD(w)); return 0;
      case WM_HSCROLL: OnScrollBar(SB_HORZ, LOWORD(w)); return 0;
      case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
      case WM_MOUSEWHEEL: {
        const int delta = GET_WHEEL_DELTA_WPARAM(w);
        if (GET_KEYSTATE_WPARAM(w) & MK_CONTROL) {
          if (delta != 0) ZoomBy(delta > 0 ? kZoomStep : 1 / kZoomStep);
        } else {
          // One notch is WHEEL_DELTA = 120 and moves three lines of 40 pixels: 120 * 3 * 40 / 120
          // = 120. Multiplying first keeps the small steps of fine wheels: 30 moves 30.
          Scroll(SB_VERT, scrollY_ - delta * 3 * 40 / WHEEL_DELTA);
        }
        return 0;
      }
      case WM_NCDESTROY:
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        return DefWindowProcW(hwnd, message, w, l);
      default: return DefWindowProcW(hwnd, message, w, l);
    }
  }

  void SaveAs() {
    std::wstring name = WideFromUtf8(fileName_);
    for (wchar_t& c : name) {
      if (std::wcschr(L"\\/:*?\"<>|", c) || c < 32) c = L'_';
    }
    name += L".pdf";
    std::wstring file(4096, L'\0');
    name.resize(std::min(name.size(), file.size() - 1));
    std::copy(name.begin(), name.end(), file.begin());
    const std::wstring title = WideFromUtf8(texts::kSaveAsPdf);
    static constexpr wchar_t kFilter[] = L"PDF (*.pdf)\0*.pdf\0";
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = frame_;
    dialog.lpstrFilter = kFilter;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrTitle = title.c_str();
    dialog.lpstrDefExt = L"pdf";
    // Without OFN_NOCHANGEDIR the dialog could change the current folder of the whole host
    // process.
    dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameW(&dialog)) return;
    file.resize(std::wcslen(file.c_str()));
    doc_.SaveAs(NarrowPath(file).c_str());
  }

  gui::PreviewDocument& doc_;
  HINSTANCE module_;
  std::string title_, fileName_;
  int pages_ = 1;
  // Counted from 0; shown and typed from 1.
  int current_ = 0;
  Zoom zoom_ = Zoom::FitPage;
  double scale_ = 1;
  int scrollX_ = 0, scrollY_ = 0;
  bool updating_ = false;
  bool refreshing_ = false;
  HFONT font_ = nullptr;
  HWND frame_ = nullptr;
  HWND page_ = nullptr;
  HWND entry_ = nullptr;
  HWND label_ = nullptr;
  HWND tips_ = nullptr;
  HWND followed_ = nullptr;
};

}  // namespace

void RunPreview(const std::string& utf8Title, gui::PreviewDocument& document) {
  const HINSTANCE module = ThisModule();
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  // Declared before the window so that it is destroyed after it; see ~Classes.
  Classes classes(module, PreviewWindow::FrameProc, PreviewWindow::PageProc);
  if (!classes.Ok()) return;
  PreviewWindow window(document, module);
  if (!window.Show(utf8Title)) return;
  // Dispatches the thread's messages, the host's windows included, until the
  // preview is closed. A quit request ends the preview and is passed on to
  // the host's own loop.
  MSG msg;
  while (!window.Closed()) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // GetMessageW has already taken the request off the queue; leaving the loop lets the
      // destructor of window close the preview.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (got < 0) break;
    if (window.Key(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace virelo::platform::win32
