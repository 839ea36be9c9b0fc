// The file an export writes. A regular file is written beside its target
// and moved over it only once complete and on disk, so that neither a failed
// pass, a killed process nor a power cut leaves a part of a file in place of
// a good one; a device, a FIFO or a descriptor of the process takes the bytes
// in place. The buffering is shared; opening, writing out and committing are
// one implementation file per system.
#pragma once

#include <cstddef>
#include <string>

namespace virelo::platform {

// The descriptor of this process a name leads to (/dev/stdout,
// /proc/self/fd/N), or -1 when it leads to none.
int ProcessDescriptor(const std::string& path);

// For each system's sweep of the partial files killed exports leave: the
// process a partial file's name says wrote it (0 when it is no such name),
// and whether a file's first bytes are those an export writes (none, a PDF's
// or a PNG's), so that no other file is ever taken for one.
long PartialFileWriter(const char* name);
bool BegunAsExport(const char* head, std::size_t length);

class ExportFile {
 public:
  ExportFile() = default;
  ~ExportFile();  // abandons what was not committed
  ExportFile(const ExportFile&) = delete;
  ExportFile& operator=(const ExportFile&) = delete;

  // A name that opens a device or a pipe though it looks like a file's
  // (NUL, COM1, \\.\pipe\NAME on Windows): written in place. True when the
  // name is one, then open or with the reason it is not in Error(); false,
  // with nothing done, for any other name (and always where devices are
  // told by their node, as FIFOs are: OpenInPlace).
  bool OpenDevice(const std::string& path);
  // Each false with the system's reason in Error().
  // Writes into the process's descriptor, at its offset, sharing it.
  bool OpenDescriptor(int descriptor);
  // An existing device or FIFO, never created nor truncated; a FIFO that
  // nobody reads is refused at once rather than waited on.
  bool OpenInPlace(const std::string& path);
  // A new file for target, which becomes target at Commit.
  bool OpenBeside(const std::string& target);

  // A reader that left is an error ("Broken pipe"), never a signal.
  bool Write(const void* data, std::size_t length);
  // Everything written is on its device, and a file written beside has
  // replaced its target.
  bool Commit();
  // Drops a file written beside; a target in place keeps what it got.
  void Abandon();

  const std::string& Error() const { return error_; }

 private:
  bool Flush();
  bool Fail(int error);
  bool WriteOut(const char* data, std::size_t length);  // per system; false after Fail

  long long handle_ = -1;  // the system's descriptor or handle
  bool inPlace_ = false, named_ = false, regular_ = false;
  std::string target_, partial_, folder_, error_;
  std::string buffer_;
};

}  // namespace virelo::platform
