/*
 * Builds the PDF file in one buffer and passes it to the sink in pieces, noting where each object
 * starts. Reserve gives out a number, Begin records its offset and End closes it, while the stream
 * calls do both around their data. Close must come last, since it turns the recorded offsets into
 * the cross-reference table. An error stops output to the sink, but positions keep counting.
 */
#include "render/pdf/objects.h"

#include "texts/texts.h"

namespace virelo::render::pdf {
namespace {

// Tested after whole objects, so the buffer can grow past it by the size of one object.
constexpr std::size_t kFlushAt = 1 << 18;

}  // namespace

ObjectWriter::ObjectWriter(Sink sink, int level) : sink_(std::move(sink)), deflater_(level) {
  offsets_.push_back(0);  // object 0 heads the free list
  // The binary comment tells transfer programs the file is not text.
  out_ << "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
}

// Numbers start at 1. Offset 0 can mark an unwritten object because the file header occupies that
// position.
std::uint32_t ObjectWriter::Reserve() {
  offsets_.push_back(0);
  return static_cast<std::uint32_t>(offsets_.size() - 1);
}

// n must come from Reserve, as it indexes offsets_; the offset is taken before the object's first
// byte.
Bytes& ObjectWriter::Begin(std::uint32_t n) {
  offsets_[n] = Offset();
  out_.Int(n) << " 0 obj\n";
  return out_;
}

void ObjectWriter::End() {
  out_ << "\nendobj\n";
  if (out_.size() >= kFlushAt) Flush();
}

void ObjectWriter::Stream(std::uint32_t n, std::string_view dict, const std::uint8_t* data, std::size_t length,
                          bool compress) {
  if (compress) {
    // On failure the object is never begun and its offset stays 0.
    if (!deflater_.Compress(data, length, packed_)) {
      Fail(std::string(texts::kCompressionOutOfMemory));
      return;
    }
    data = packed_.data();
    length = packed_.size();
  }
  WriteStream(n, dict, compress, data, length);
}

void ObjectWriter::Packed(std::uint32_t n, std::string_view dict, const std::vector<std::uint8_t>& deflated) {
  WriteStream(n, dict, true, deflated.data(), deflated.size());
}

void ObjectWriter::WriteStream(std::uint32_t n, std::string_view dict, bool deflated, const std::uint8_t* data,
                               std::size_t length) {
  Bytes& b = Begin(n);
  b << "<<" << dict << (deflated ? "/Filter/FlateDecode/Length " : "/Length ");
  // The data is complete by now, so its length can go before it; the newline ahead of endstream is
  // not counted.
  b.Int(static_cast<long long>(length)) << ">>\nstream\n";
  b.Append(data, length) << "\nendstream";
  End();
}

// After a failure the bytes are dropped yet still counted, which keeps memory bounded and Offset
// consistent.
void ObjectWriter::Flush() {
  if (out_.empty()) return;
  if (Ok()) {
    std::string error;
    // A sink that gives no reason gets a default one, because an empty error would read as success
    // in Ok.
    if (!sink_(out_.data(), out_.size(), error)) Fail(error.empty() ? std::string(texts::kOutputFull) : error);
  }
  flushed_ += out_.size();
  out_.clear();
}

bool ObjectWriter::Close(std::string_view trailer) {
  // Saved before the table is written, as startxref must point to its beginning.
  const std::uint64_t xref = Offset();
  out_ << "xref\n0 ";
  out_.Int(static_cast<long long>(offsets_.size())) << "\n0000000000 65535 f \n";
  char entry[21] = "0000000000 00000 n \n";
  for (std::size_t i = 1; i < offsets_.size(); ++i) {
    if (offsets_[i] == 0) {
      Fail(texts::ObjectNeverWritten(i));
      break;
    }
    std::uint64_t v = offsets_[i];
    // Fills the ten digits from the right, so offset 1234 becomes 0000001234 and the entry keeps
    // its fixed 20 bytes.
    for (int d = 9; d >= 0; --d, v /= 10) entry[d] = static_cast<char>('0' + v % 10);
    out_ << std::string_view(entry, 20);
    if (out_.size() >= kFlushAt) Flush();
  }
  out_ << "trailer\n<</Size ";
  // Size counts object 0 as well: five objects give 6.
  out_.Int(static_cast<long long>(offsets_.size())) << trailer << ">>\nstartxref\n";
  out_.Int(static_cast<long long>(xref)) << "\n%%EOF\n";
  Flush();
  return Ok();
}

}  // namespace virelo::render::pdf
