// A PDF file, written page by page as the pages arrive, through the
// document writer of render/pdf.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "render/canvas.h"

namespace virelo::render {

namespace pdf {
class Document;
class Content;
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
  // Paths drawn by many uses are written once, as a form each use draws.
  void DrawShared(const Drawing& drawing) override;
  void PushClip(const Rect& rect) override;
  void PopClip() override;

 private:
  void Open(Writer write, const PdfInfo& info);
  int FontOf(FaceId face);
  void SetStroke(pdf::Content& c, const Stroke& stroke);
  void PathOps(pdf::Content& c, const Path& path);
  // Takes the writer's first error; true while all is well.
  bool Check();

  TextEngine& text_;
  double width_, height_;  // for pages that give no size
  std::FILE* file_ = nullptr;
  std::unique_ptr<pdf::Document> doc_;
  std::vector<int> fonts_;  // document font by face; -1 until first used
  struct Form {
    std::weak_ptr<const DrawingParts> parts;  // expired: the address may be another's
    int number;
  };
  // By the parts drawn and the page unit the form is written in.
  std::map<std::tuple<const DrawingParts*, std::uint32_t, std::uint32_t, double>, Form> forms_;
  bool finished_ = false;
};

}  // namespace virelo::render
