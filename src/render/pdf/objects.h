// The file's object layer: numbered objects written in the order they are
// made, streams compressed on the way out, and the cross-reference table and
// trailer at the end. Output is buffered and handed to a sink in large
// pieces; the first failure is kept and everything after it is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "render/pdf/bytes.h"
#include "render/pdf/deflate.h"

namespace virelo::render::pdf {

// Takes the next bytes of the file; false with a reason when it cannot.
using Sink = std::function<bool(const std::uint8_t* data, std::size_t length, std::string& error)>;

class ObjectWriter {
 public:
  ObjectWriter(Sink sink, int level);

  // A number for an object that is written later; objects may be written in
  // any order, but every reserved one must be written before Close.
  std::uint32_t Reserve();

  // The body of object n goes into the returned buffer between Begin and End.
  Bytes& Begin(std::uint32_t n);
  void End();
  // A whole stream object: dict holds the entries besides /Length and
  // /Filter (without the << >>). Compressed unless compress is false.
  void Stream(std::uint32_t n, std::string_view dict, const std::uint8_t* data, std::size_t length,
              bool compress = true);
  void Stream(std::uint32_t n, std::string_view dict, const Bytes& data, bool compress = true) {
    Stream(n, dict, data.data(), data.size(), compress);
  }
  // A stream object whose data is already FlateDecode-compressed.
  void Packed(std::uint32_t n, std::string_view dict, const std::vector<std::uint8_t>& deflated);

  // Writes the cross-reference table and the trailer (trailer entries
  // besides /Size, without << >>) and flushes. False on any failure.
  bool Close(std::string_view trailer);

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  void Fail(const std::string& error) {
    if (error_.empty()) error_ = error;
  }
  std::uint64_t Offset() const { return flushed_ + out_.size(); }

 private:
  void Flush();
  void WriteStream(std::uint32_t n, std::string_view dict, bool deflated, const std::uint8_t* data,
                   std::size_t length);

  Sink sink_;
  Deflater deflater_;
  Bytes out_;
  std::vector<std::uint8_t> packed_;
  std::uint64_t flushed_ = 0;
  std::vector<std::uint64_t> offsets_;  // by object number; 0 = not yet written
  std::string error_;
};

}  // namespace virelo::render::pdf
