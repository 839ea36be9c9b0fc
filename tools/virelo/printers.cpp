// virelo printers: the installed printers with the numbers a definition uses.
#include <nlohmann/json.hpp>

#include <iostream>
#include <string>

#include "command.h"
#include "host.h"
#include "table.h"
#include "virelo/virelo.h"

namespace virelo::cli {
namespace {

using nlohmann::json;

int Printers() {
  // Describe works on the active report, so an empty one is started first, without definition or
  // title.
  InitReport(nullptr, nullptr);
  const std::string text = Describe();
  if (text.empty()) return kDoneWithErrors;
  const json d = json::parse(text);
  if (d["printers"].empty()) {
    std::cout << "No printers installed.\n";
    // Having no printers is a valid answer and counts as success.
    return 0;
  }
  Table table({"#", "Name", "Description", ""});
  const int def = d["defaultPrinter"].get<int>();
  for (std::size_t i = 0; i < d["printers"].size(); ++i) {
    const auto& p = d["printers"][i];
    table.Add({std::to_string(i), p["name"].get<std::string>(), p["description"].get<std::string>(),
               static_cast<int>(i) == def ? "default" : ""});
  }
  table.Print(std::cout, "");
  return 0;
}

}  // namespace

Command AddPrinters(CLI::App& app) {
  auto* sub = app.add_subcommand("printers", "List the installed printers with their numbers");
  // This command takes no options, so the lambda has nothing to capture.
  return {sub, [] { return Printers(); }};
}

}  // namespace virelo::cli
