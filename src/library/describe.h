// A description of a report for people and tools: settings, printers, bands and items.
#pragma once

#include <cstddef>
#include <string>

namespace virelo::runtime {
class TQRep;
}

namespace virelo::library {

// The JSON text into buffer, at most capacity bytes of it (no terminator);
// returns its full length, so a null buffer only measures it.
std::size_t DescribeReport(const runtime::TQRep& report, char* buffer, std::size_t capacity);
std::string DescribeReport(const runtime::TQRep& report);

}  // namespace virelo::library
