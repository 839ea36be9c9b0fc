#include <exception>
#include <new>
#include <vector>

#include "engine/output.h"
#include "engine/preview.h"
#include "engine/qrprinter.h"
#include "platform/errors.h"
#include "platform/encoding.h"
#include "platform/gui.h"
#include "platform/messages.h"
#include "render/canvas_window.h"
#include "texts/texts.h"

namespace virelo::engine {
namespace {

int g_openPreviews = 0;

// Operations started from the window end here: their errors become message
// boxes instead of crossing back into the toolkit.
template <class F>
void Safely(F&& f) noexcept {
  try {
    f();
  } catch (const std::bad_alloc&) {
    platform::ShowMessage(texts::kOutOfMemoryMessage);
  } catch (const platform::PlatformError& e) {
    platform::ShowMessage(e.what());
  } catch (const std::exception& e) {
    platform::ShowMessage(texts::UnexpectedError(e.what()));
  } catch (...) {
    platform::ShowMessage(texts::kUnexpectedErrorMessage);
  }
}

// The laid-out pages as the window sees them; the core keeps the layout and
// paints, the window only asks.
class Document : public platform::gui::PreviewDocument, public render::PageSink {
 public:
  Document(TQuickRep& report, PreviewSource* source) : report_(&report), source_(source) {}

  render::TextEngine& Text() { return text_; }
  void Page(render::DisplayPage&& page) override { filling_->push_back(std::move(page)); }

  bool Follows() const noexcept override { return source_ != nullptr; }
  int Refresh(std::string& status) noexcept override {
    int answer = 0;
    Safely([&] {
      TQuickRep* next = nullptr;
      answer = source_ ? source_->Next(next, status) : 0;
      if (answer != 1) return;
      answer = -1;  // until the new pages are in
      struct Settle {
        PreviewSource& source;
        bool shown = false;
        ~Settle() { source.Settled(shown); }
      } settle{*source_};
      // Laid out beside the pages on screen, which stay should this fail.
      std::vector<render::DisplayPage> pages;
      filling_ = &pages;
      struct Back {
        Document& d;
        ~Back() { d.filling_ = &d.pages_; }
      } back{*this};
      if (!next || OutputPages(*next, text_, [&]() -> render::PageSink& { return *this; }) < 0) {
        status = texts::kPreviewKept;
        return;
      }
      pages_ = std::move(pages);
      report_ = next;
      settle.shown = true;
      answer = 1;
    });
    return answer;
  }

  int PageCount() noexcept override { return static_cast<int>(pages_.size()); }
  void PageSize(int page, double& width, double& height) noexcept override {
    const render::DisplayPage* p = At(page);
    width = p ? p->width : 0;
    height = p ? p->height : 0;
  }
  void Paint(int page, void* context, double x, double y, double scale) noexcept override {
    // No message box from inside a draw: a page that cannot be drawn stays blank.
    try {
      if (const render::DisplayPage* p = At(page)) canvas_.Paint(context, *p, x, y, scale);
    } catch (...) {
    }
  }
  void Print() noexcept override {
    Safely([&] { engine::Print(*report_); });
  }
  const std::string& PrinterName() noexcept override {
    printer_.clear();
    try {
      if (TQRPrinter::Shared().HasPrinters()) printer_ = PrinterFor(*report_);
    } catch (...) {
    }
    return printer_;
  }
  int PrintOn(const char* printer) noexcept override {
    int job = -1;
    Safely([&] {
      // For this print only: the report keeps the printer it had.
      TQRPrinterSettings& settings = report_->PrinterSettings();
      const int kept = settings.PrinterIndex;
      settings.PrinterIndex = IndexOf(printer ? printer : "");
      struct Restore {
        TQRPrinterSettings& settings;
        int index;
        ~Restore() { settings.PrinterIndex = index; }
      } restore{settings, kept};
      job = engine::Print(*report_).id;
    });
    return job;
  }
  void SaveAs(const char* path) noexcept override {
    Safely([&] { ExportPdf(*report_, path ? path : ""); });
  }

 private:
  const render::DisplayPage* At(int page) const {
    return page >= 0 && page < static_cast<int>(pages_.size()) ? &pages_[static_cast<std::size_t>(page)] : nullptr;
  }

  // The printer's place in the shared list; a name the list does not hold
  // (a toolkit's own "printer", such as printing to a file) is refused.
  static int IndexOf(const std::string& name) {
    const auto& printers = TQRPrinter::Shared().Printers();
    for (std::size_t i = 0; i < printers.size(); ++i) {
      if (printers[i].name == name) return static_cast<int>(i);
    }
    throw platform::PlatformError(texts::CannotPrint(name, texts::kNotAPrinter));
  }

  TQuickRep* report_;
  PreviewSource* source_;
  std::string printer_;
  render::TextEngine text_;
  render::WindowCanvas canvas_{text_};
  std::vector<render::DisplayPage> pages_;
  std::vector<render::DisplayPage>* filling_ = &pages_;  // where laid-out pages go
};

}  // namespace

bool PreviewOpen() { return g_openPreviews > 0; }

void Preview(TQuickRep& report, PreviewSource* source) {
  Document document(report, source);
  struct NoDisplay {};
  int pages;
  try {
    pages = OutputPages(report, document.Text(), [&]() -> render::PageSink& {
      if (!platform::gui::Available()) throw NoDisplay{};
      return document;
    });
  } catch (const NoDisplay&) {
    platform::ShowMessage(texts::kNoDisplay);
    return;
  }
  if (pages < 0) return;
  platform::gui::PreviewEnd end;
  {
    ++g_openPreviews;
    struct Leave {
      ~Leave() { --g_openPreviews; }
    } leave;
    end = platform::gui::ShowPreview(platform::ToUtf8(report.ReportTitle()), document);
  }
  if (end == platform::gui::PreviewEnd::DisplayLost) platform::ShowMessage(texts::kDisplayLost);
}

}  // namespace virelo::engine
