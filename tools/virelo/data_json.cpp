/*
 * Reads a JSON array of flat objects into DataLine entries without building a document tree.
 * nlohmann's SAX parser drives Reader through its callbacks while the Tracked iterators report how
 * far it has read, which gives messages and values their line numbers. Reader holds the members of
 * an object until it closes, then sends them through AddDataLine under one record number.
 * Misplaced lists and objects are reported once and skipped, so later records are still checked; a
 * wrong top level or broken syntax ends the parse.
 */
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "data_readers.h"
#include "text_bytes.h"

namespace virelo::cli {
namespace {

using nlohmann::json;

constexpr const char* kNotRecords = "expected an array of records, [{\"band\": ..., \"ITEM\": ...}, ...]";
constexpr const char* kNotARecord = "a record is an object, {\"band\": ..., \"ITEM\": ...}";

// The parser keeps no positions for values: this iterator tells how far it has read.
class Tracked {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  Tracked(const char* p, const char** read) : p_(p), read_(read) {}
  reference operator*() const { return *p_; }
  // Copies share the pointer behind read_, so the position is reported whichever copy the parser
  // advances.
  Tracked& operator++() {
    *read_ = ++p_;
    return *this;
  }
  Tracked operator++(int) {
    Tracked before = *this;
    ++*this;
    return before;
  }
  bool operator==(const Tracked& other) const { return p_ == other.p_; }

 private:
  const char* p_;
  const char** read_;
};

// Records are the objects of one top-level array; their members are scalars.
class Reader final : public nlohmann::json_sax<json> {
 public:
  Reader(std::string_view text, const std::string& band, DataFile& file)
      : begin_(text.data()),
        end_(text.data() + text.size()),
        read_(text.data()),
        counted_(text.data()),
        band_(band),
        file_(file) {}

  const char** ReadPointer() { return &read_; }

  bool null() override { return Scalar(""); }
  bool boolean(bool value) override { return Scalar(value ? "true" : "false"); }
  bool number_integer(number_integer_t value) override { return Scalar(std::to_string(value)); }
  bool number_unsigned(number_unsigned_t value) override { return Scalar(std::to_string(value)); }
  // Takes the token's own text rather than the double, so 1.50 stays 1.50. The parser also
  // delivers integers too large for 64 bits here, with their digits intact.
  bool number_float(number_float_t, const string_t& text) override { return Scalar(text); }
  bool string(string_t& value) override { return Scalar(value); }
  bool binary(binary_t&) override { return Scalar(""); }

  bool key(string_t& name) override {
    key_ = name;
    return true;
  }

  // Returning false stops the parser. That is kept for a top level that is not an array; an object
  // in a wrong place inside it is skipped through Nested.
  bool start_object(std::size_t) override {
    if (depth_ == 0) {
      Error(kNotRecords);
      return false;
    }
    if (depth_ == 1 && skip_ == 0) {
      recordLine_ = Line();
      recordBand_.clear();
      values_.clear();
    } else if (!Nested()) {
      return false;
    }
    ++depth_;
    return true;
  }

  bool end_object() override {
    --depth_;
    // Tested first, because closing a refused object inside a record must only end the skipping.
    // The record itself ends when the depth falls back to 1 with nothing being skipped.
    if (depth_ == skip_) {
      skip_ = 0;
    } else if (depth_ == 1 && skip_ == 0) {
      EndRecord();
    }
    return true;
  }

  bool start_array(std::size_t) override {
    if (depth_ != 0 && !Nested()) return false;
    ++depth_;
    return true;
  }

  bool end_array() override {
    --depth_;
    if (depth_ == skip_) skip_ = 0;
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
    // The parser's text names a line and column of its own; keep only the reason.
    std::string reason = e.what();
    if (const std::size_t colon = reason.find(": "); colon != std::string::npos) reason.erase(0, colon + 2);
    // Moves the read position to where the parser failed, held within the text, so that Line()
    // reports that place and never counts past the end.
    read_ = begin_ + std::min(position, static_cast<std::size_t>(end_ - begin_));
    Error("not JSON: " + reason);
    return false;
  }

 private:
  struct Value {
    int line;
    std::string item, text;
  };

  // The line of the last byte the parser took in: it reads one byte past a number.
  int Line() {
    const char* upTo = read_ > begin_ ? read_ - 1 : read_;
    // Counting resumes where the last call stopped, so the text is scanned once in all. For a
    // number at the end of a line the parser has already taken the line break; upTo stops before
    // it and the number keeps its own line.
    for (; counted_ < upTo; ++counted_) line_ += *counted_ == '\n';
    return line_;
  }

  void Error(const std::string& reason) { file_.errors.push_back("line " + std::to_string(Line()) + ": " + reason); }

  bool Scalar(const std::string& text) {
    if (depth_ == 0) {
      Error(kNotRecords);
      return false;
    }
    if (skip_ != 0) return true;  // inside something already refused
    if (depth_ == 1) {
      Error(kNotARecord);
      return true;
    }
    // The band may stand anywhere in the object, so it is only noted here and applied when the
    // record ends. A null or empty one falls back to --band.
    if (key_ == "band") {
      recordBand_ = text;
    } else if (key_.empty()) {
      Error("an item without a name");
    } else {
      values_.push_back({Line(), key_, text});
    }
    return true;
  }

  // An array or object where a record or a value belongs: refused, its contents skipped.
  bool Nested() {
    if (depth_ == 0 || skip_ != 0) return true;
    if (depth_ == 1) {
      Error(kNotARecord);
    } else {
      Error("the value of " + Escaped(key_) + " is a list or an object: give text or a number");
    }
    // Set before the caller raises depth_. A list as a value in a record sets skip_ to 2 and
    // depth_ to 3; whatever it contains goes deeper, and skipping ends when its bracket brings
    // depth_ back to 2.
    skip_ = depth_;
    return true;
  }

  // An object without items adds no lines and needs no band. A key given twice is kept twice here;
  // ResolveData reports it.
  void EndRecord() {
    const std::string& band = recordBand_.empty() ? band_ : recordBand_;
    if (band.empty() && !values_.empty()) {
      file_.errors.push_back("line " + std::to_string(recordLine_) +
                             ": a record without \"band\", and no --band for it");
      return;
    }
    for (Value& v : values_) AddDataLine(file_, {v.line, band, std::move(v.item), std::move(v.text), records_});
    ++records_;
  }

  const char* begin_;
  const char* end_;
  const char* read_;
  const char* counted_;
  int line_ = 1;
  // 0 is outside everything, 1 inside the top array, 2 inside a record.
  int depth_ = 0;
  int skip_ = 0;  // the depth where a refused array or object began
  int records_ = 0;
  int recordLine_ = 0;
  std::string key_, recordBand_;
  std::vector<Value> values_;
  const std::string& band_;
  DataFile& file_;
};

}  // namespace

DataFile ReadJson(std::string_view text, const std::string& band) {
  DataFile file;
  Reader reader(text, band, file);
  const Tracked first(text.data(), reader.ReadPointer()), last(text.data() + text.size(), reader.ReadPointer());
  // The result can be ignored: each callback that returns false has first put an error in file.
  // Records completed before that stay in file.lines.
  json::sax_parse(first, last, &reader);
  return file;
}

}  // namespace virelo::cli
