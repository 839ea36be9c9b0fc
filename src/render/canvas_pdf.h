// A PDF file, written page by page as the pages arrive, through the
// document writer of render/pdf.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "render/canvas.h"

namespace virelo::render {

namespace pdf {
class Document;
}

struct PdfInfo {
  std::string title;                  // UTF-8
  std::optional<std::int64_t> epoch;  // fixes the document's dates (seconds since 1970, UTC)
};

class PdfCanvas : public Canvas {
 public:
  PdfCanvas(const std::string& path, double widthPt, double heightPt, const PdfInfo& info, TextEngine& text);
  // Streams the document to write, which returns false when it can take no more.
  using Writer = std::function<bool(const unsigned char* data, unsigned int length)>;
  PdfCanvas(Writer write, double widthPt, double heightPt, const PdfInfo& info, TextEngine& text);
  ~PdfCanvas() override;

  void BeginPage(const DisplayPage& page) override;
  void EndPage(const DisplayPage& page) override;
  bool Finish() override;

  void DrawText(const TextRun& run) override;
  void DrawLine(const Line& line) override;
  void DrawBox(const Box& box) override;
  void DrawBars(const Bars& bars) override;
  void DrawPath(const Path& path) override;
  void DrawImage(const Image& image) override;
  void PushClip(const Rect& rect) override;
  void PopClip() override;

 private:
  void Open(Writer write, const PdfInfo& info);
  int FontOf(FaceId face);
  void SetStroke(const Stroke& stroke);
  // Takes the writer's first error; true while all is well.
  bool Check();

  TextEngine& text_;
  double width_, height_;  // for pages that give no size
  std::FILE* file_ = nullptr;
  std::unique_ptr<pdf::Document> doc_;
  std::vector<int> fonts_;  // document font by face; -1 until first used
  bool finished_ = false;
};

}  // namespace virelo::render
