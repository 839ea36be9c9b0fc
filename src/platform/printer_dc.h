// A print job on one of the system's printers, drawn onto the printer's
// device context page by page. Windows only; elsewhere jobs are a stream
// (print_job.h).
#pragma once

#include <memory>
#include <string>

namespace virelo::platform {

class PrinterDc {
 public:
  // Sets the printer up for the paper (in points; one of the driver's
  // papers by its code when the dimensions are one, turned when only the
  // turned size is, else the size itself) and starts the document under the
  // title. A driver that takes neither gets the nearest paper it lists, the
  // page scaled down where it does not fit, and Notice says so. Names are
  // UTF-8. Throws PlatformError with the system's reason when the printer
  // cannot be opened or refuses the document.
  PrinterDc(const std::string& printer, const std::string& title, double paperWidthPt, double paperLengthPt);
  ~PrinterDc();  // abandons a document that was not finished
  PrinterDc(const PrinterDc&) = delete;
  PrinterDc& operator=(const PrinterDc&) = delete;

  void* Dc() const;  // the HDC
  int Id() const;    // the spooler's job id
  // Where the paper's corner lies in device units (the context's origin is
  // the printable area's corner), and device units per point.
  double OriginX() const;
  double OriginY() const;
  double Scale() const;
  // The warning for the host when the paper is another than asked; empty when it is the paper.
  const std::string& Notice() const;

  // Each throws PlatformError with the system's reason.
  void StartPage();
  void EndPage();
  void Finish();  // ends the document: the spooler has it

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace virelo::platform
