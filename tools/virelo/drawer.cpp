// virelo drawer: the cash drawer kick through AbrirCaja.
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "command.h"
#include "text_bytes.h"
#include "virelo/virelo.h"

namespace virelo::cli {
namespace {

// ESC p 0 25 250: pin 2, 50 ms on, 500 ms off, what most receipt printers take.
constexpr const char* kKick = "1B 70 00 19 FA";

// Pairs of hex digits; spaces, commas and colons between bytes, and a 0x before one, are allowed.
std::optional<std::vector<unsigned char>> ParseHex(const std::string& text) {
  std::vector<unsigned char> bytes;
  std::string digits;
  // Turns the digits since the last separator into bytes. A group may hold several, so 1B70 gives
  // two, but "1B 7" fails on its odd digit instead of pairing across the space.
  const auto flush = [&]() {
    if (digits.starts_with("0x") || digits.starts_with("0X")) digits.erase(0, 2);
    if (digits.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
      // Both digits are tested first because std::stoi would throw on GG and read 1G as 1.
      if (!std::isxdigit(static_cast<unsigned char>(digits[i])) ||
          !std::isxdigit(static_cast<unsigned char>(digits[i + 1]))) {
        return false;
      }
      bytes.push_back(static_cast<unsigned char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    digits.clear();
    return true;
  };
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == ',' || c == ':') {
      if (!flush()) return std::nullopt;
    } else {
      digits += c;
    }
  }
  // The last group has no separator behind it and is flushed here. Text without a single byte is
  // refused too.
  if (!flush() || bytes.empty()) return std::nullopt;
  return bytes;
}

int Drawer(const std::string& device, const std::string& hex) {
  const auto bytes = ParseHex(hex);
  // Bad hex ends the command before the device is touched, as a usage error rather than a failed
  // print.
  if (!bytes) {
    std::fprintf(stderr, "virelo: --bytes %s: give the bytes as pairs of hex digits, e.g. %s\n",
                 Escaped(hex).c_str(), kKick);
    return kUsage;
  }
  const int32_t result = AbrirCaja(device.c_str(), bytes->data(), static_cast<int32_t>(bytes->size()));
  if (result != 1) {
    std::fprintf(stderr, "virelo: the drawer at %s did not take the %zu bytes: AbrirCaja returned %d\n",
                 Escaped(device).c_str(), bytes->size(), static_cast<int>(result));
    return kPrintFailed;
  }
  std::fprintf(stderr, "virelo: sent %zu bytes to %s\n", bytes->size(), Escaped(device).c_str());
  return kDone;
}

}  // namespace

Command AddDrawer(CLI::App& app) {
  struct Options {
    std::string device, hex = kKick;
  };
  // CLI11 keeps references to these members and fills them while parsing, after this function has
  // returned. The callback's copy of the pointer keeps them alive until Drawer runs.
  auto o = std::make_shared<Options>();
  auto* sub = app.add_subcommand("drawer", "Open a cash drawer: send its kick to the printer or port it hangs on");
  sub->add_option("device", o->device, "Device the drawer hangs on (/dev/usb/lp0, /dev/ttyS0, COM1, ...)")
      ->required();
  sub->add_option("--bytes", o->hex, "The kick as hex bytes")->capture_default_str();
  return {sub, [o] { return Drawer(o->device, o->hex); }};
}

}  // namespace virelo::cli
