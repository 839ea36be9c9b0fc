// A description of a report for people and tools: settings, printers, bands and items.
#pragma once

#include <string>

namespace virelo::runtime {
class TQRep;
}

namespace virelo::library {

std::string DescribeReport(const runtime::TQRep& report);

}  // namespace virelo::library
