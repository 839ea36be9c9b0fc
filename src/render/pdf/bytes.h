// The byte buffer every part of the writer prints into. Numbers are written
// by hand (integers through std::to_chars, reals as fixed point with at most
// three decimals), so output never depends on the locale and costs no
// allocation once the buffer has grown.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "render/utf8.h"

namespace virelo::render::pdf {

class Bytes {
 public:
  Bytes() = default;
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;

  const std::uint8_t* data() const { return buffer_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }  // keeps the capacity
  std::string_view view() const { return {reinterpret_cast<const char*>(buffer_.get()), size_}; }

  Bytes& operator<<(std::string_view s) { return Append(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }
  Bytes& operator<<(char c) {
    *Room(1) = static_cast<std::uint8_t>(c);
    ++size_;
    return *this;
  }
  Bytes& Int(long long v) {
    char* p = reinterpret_cast<char*>(Room(24));
    size_ += static_cast<std::size_t>(std::to_chars(p, p + 24, v).ptr - p);
    return *this;
  }
  // A real with three decimals at most and no trailing zeros: 12.5, -0.333, 7.
  Bytes& Real(double v) {
    if (!(v > -1e15 && v < 1e15)) v = 0;
    long long milli = static_cast<long long>(v * 1000.0 + (v < 0 ? -0.5 : 0.5));
    char* const start = reinterpret_cast<char*>(Room(32));
    char* p = start;
    if (milli < 0) {
      *p++ = '-';
      milli = -milli;
    }
    p = std::to_chars(p, start + 32, milli / 1000).ptr;
    int frac = static_cast<int>(milli % 1000);
    if (frac != 0) {
      *p++ = '.';
      *p++ = static_cast<char>('0' + frac / 100);
      frac %= 100;
      if (frac != 0) {
        *p++ = static_cast<char>('0' + frac / 10);
        frac %= 10;
        if (frac != 0) *p++ = static_cast<char>('0' + frac);
      }
    }
    size_ += static_cast<std::size_t>(p - start);
    return *this;
  }
  // A real with six decimals at most and no trailing zeros, for sizes in a
  // unit of many points, where three decimals would lose a tenth of a point.
  Bytes& Fine(double v) {
    if (!(v > -1e12 && v < 1e12)) v = 0;
    long long micro = static_cast<long long>(v * 1e6 + (v < 0 ? -0.5 : 0.5));
    char* const start = reinterpret_cast<char*>(Room(32));
    char* p = start;
    if (micro < 0) {
      *p++ = '-';
      micro = -micro;
    }
    p = std::to_chars(p, start + 32, micro / 1000000).ptr;
    int frac = static_cast<int>(micro % 1000000);
    if (frac != 0) {
      *p++ = '.';
      for (int digit = 100000; frac != 0; digit /= 10) {
        *p++ = static_cast<char>('0' + frac / digit);
        frac %= digit;
      }
    }
    size_ += static_cast<std::size_t>(p - start);
    return *this;
  }
  // Space-separated reals, the way operands precede an operator.
  template <class... T>
  Bytes& Reals(T... v) {
    ((Real(v) << ' '), ...);
    return *this;
  }
  Bytes& Hex4(unsigned v) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::uint8_t* p = Room(4);
    p[0] = kHex[(v >> 12) & 15], p[1] = kHex[(v >> 8) & 15], p[2] = kHex[(v >> 4) & 15], p[3] = kHex[v & 15];
    size_ += 4;
    return *this;
  }
  Bytes& Append(const std::uint8_t* data, std::size_t n) {
    if (n) std::memcpy(Room(n), data, n);
    size_ += n;
    return *this;
  }
  // Space for n more bytes at the end; Commit counts those written.
  std::uint8_t* Room(std::size_t n) {
    if (size_ + n > capacity_) Grow(size_ + n);
    return buffer_.get() + size_;
  }
  void Commit(std::size_t n) { size_ += n; }

 private:
  void Grow(std::size_t needed) {
    std::size_t capacity = capacity_ ? capacity_ * 2 : 4096;
    while (capacity < needed) capacity *= 2;
    auto bigger = std::make_unique<std::uint8_t[]>(capacity);
    if (size_) std::memcpy(bigger.get(), buffer_.get(), size_);
    buffer_ = std::move(bigger);
    capacity_ = capacity;
  }

  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t size_ = 0, capacity_ = 0;
};

// UTF-16BE of a code point as hex digits.
inline void Utf16Hex(Bytes& b, std::uint32_t cp) {
  if (cp > 0x10FFFF) cp = 0xFFFD;
  if (cp >= 0x10000) {
    cp -= 0x10000;
    b.Hex4(0xD800 + (cp >> 10)).Hex4(0xDC00 + (cp & 0x3FF));
  } else {
    b.Hex4(cp);
  }
}

}  // namespace virelo::render::pdf
