// virelo check: the library's findings on each definition in compiler form,
// and the data file's against the report the definition describes.
#include "check.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "data_file.h"
#include "engine/numbers.h"
#include "virelo/virelo.h"
#include "virelo/virelo_ext.h"

namespace virelo::cli {
namespace {

using nlohmann::json;

struct Options {
  std::vector<std::string> files;
  std::string dataPath;
  bool asJson = false;
  bool explain = false;
} g_options;

constexpr std::pair<const char*, const char*> kDataCodes[] = {
    {"data-syntax", "A data line is band<TAB>item<TAB>value; others are not read."},
    {"data-unknown-band", "A value for a band the definition does not have is refused."},
    {"data-unknown-item", "A value for an item its band does not have is refused."},
    {"data-never-prints",
     "The value goes to a field that never prints: its band never prints, or shapes take no value."},
    {"data-ean-length",
     "EAN-13 takes 13 digits with its check digit; 12 or 11 print as UPC-A, 8 or 7 as EAN-8, others as text."},
    {"data-not-numeric",
     "EAN, UPC and Interleaved 2 of 5 carry digits only; other values print as text in place of bars."},
    {"data-computed", "A computed field (CALCULO) takes no value from the host: the library computes it."},
    {"data-not-a-number",
     "A value a computed field reads as a number is left out of it when it does not read as one (with the "
     "report's DECIMAL separator); the report shows one AVISO for the first."},
    {"prints-own-name", "A plain text field without VALOR prints its own name until a value reaches it."},
};

std::string Explain(const std::string& code) {
  for (const auto& [c, text] : kDataCodes) {
    if (code == c) return text;
  }
  return {};
}

json Finding(bool error, int line, int column, std::string code, std::string message) {
  json f = {{"severity", error ? "error" : "warning"},
            {"line", line},
            {"column", column},
            {"code", code},
            {"message", message},
            {"explanation", Explain(code)}};
  return f;
}

std::string CheckText(const std::string& file) {
  const int32_t size = VireloCheckDefinition(file.c_str(), nullptr, 0);
  if (size < 0) return {};
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  VireloCheckDefinition(file.c_str(), text.data(), size + 1);
  text.resize(static_cast<std::size_t>(size));
  return text;
}

bool AllDigits(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

// A band or item by name first, else by number, as the render command finds them.
const json* ByNameOrNumber(const json& list, const std::string& text) {
  for (const json& entry : list) {
    if (entry["name"].get<std::string>() == text) return &entry;
  }
  if (AllDigits(text) && text.size() < 10 && std::stoul(text) < list.size()) return &list[std::stoul(text)];
  return nullptr;
}

// Findings on the data file, plus one on the definition for each plain text
// field that no line gives a value.
void CheckData(const json& report, std::vector<json>& dataFindings, std::vector<json>& definitionFindings) {
  std::ifstream in(g_options.dataPath, std::ios::binary);
  if (!in) {
    dataFindings.push_back(Finding(true, 0, 0, "data-syntax", "cannot open the data file"));
    return;
  }
  const DataFile data = ReadDataFile(in);
  for (const std::string& error : data.errors) {
    // "line N: reason"
    const std::size_t colon = error.find(':');
    const int line = std::atoi(error.c_str() + 5);
    dataFindings.push_back(Finding(true, line, 1, "data-syntax", error.substr(colon + 2)));
  }
  const json& bands = report["bands"];
  const char decimal = report.contains("decimal") ? report["decimal"].get<std::string>()[0] : ',';
  std::set<const json*> fed;
  std::set<const json*> toldOnce;
  for (const DataLine& line : data.lines) {
    const json* band = ByNameOrNumber(bands, line.band);
    if (!band) {
      dataFindings.push_back(Finding(true, line.line, 1, "data-unknown-band", "no band " + line.band));
      continue;
    }
    const json* item = ByNameOrNumber((*band)["items"], line.item);
    if (!item) {
      dataFindings.push_back(
          Finding(true, line.line, 1, "data-unknown-item", "band " + line.band + " has no item " + line.item));
      continue;
    }
    fed.insert(item);
    const std::string name = (*band)["name"].get<std::string>() + " " + (*item)["name"].get<std::string>();
    const std::string kind = (*item)["kind"].get<std::string>();
    if ((!(*band)["prints"].get<bool>() || kind == "shape") && toldOnce.insert(item).second) {
      dataFindings.push_back(Finding(false, line.line, 1, "data-never-prints",
                                     kind == "shape" ? "a value for shape " + name + ", which takes none"
                                                     : "values for " + name + " never print: band " +
                                                           (*band)["name"].get<std::string>() + " never prints"));
    }
    if (kind == "computed") {
      dataFindings.push_back(Finding(true, line.line, 1, "data-computed",
                                     "a value for computed field " + name + ", which the library computes: refused"));
      continue;
    }
    engine::Decimal number;
    const bool blank = line.value.find_first_not_of(" \t") == std::string::npos;
    if (item->value("readAsNumber", false) && !blank && !engine::ReadNumber(line.value, decimal, number)) {
      dataFindings.push_back(Finding(false, line.line, 1, "data-not-a-number",
                                     "value '" + line.value + "' for " + name +
                                         " does not read as a number with DECIMAL '" + std::string(1, decimal) +
                                         "': the computed fields that read it leave it out"));
    }
    if (kind != "barcode") continue;
    const std::string type = (*item)["barType"].get<std::string>();
    const bool digitsOnly = type == "EAN13" || type == "EAN8" || type == "UPCA" || type == "ITF" || type == "ITFC";
    if (digitsOnly && !line.value.empty() && !AllDigits(line.value)) {
      dataFindings.push_back(Finding(true, line.line, 1, "data-not-numeric",
                                     "value '" + line.value + "' for " + type + " barcode " + name +
                                         " is not all digits: it prints as text in place of bars"));
    } else if (type == "EAN13" && AllDigits(line.value) && line.value.size() != 13) {
      const std::size_t n = line.value.size();
      const char* becomes = n == 11 || n == 12 ? "UPC-A" : n == 7 || n == 8 ? "EAN-8" : nullptr;
      dataFindings.push_back(Finding(
          becomes == nullptr, line.line, 1, "data-ean-length",
          "EAN-13 barcode " + name + " is given " + std::to_string(n) + " digits: " +
              (becomes ? std::string("it prints as ") + becomes : std::string("it prints as text in place of bars"))));
    }
  }
  for (const json& band : bands) {
    if (!band["prints"].get<bool>()) continue;
    for (const json& item : band["items"]) {
      if (!item["printsName"].get<bool>() || fed.count(&item)) continue;
      definitionFindings.push_back(Finding(false, item["line"].get<int>(), item["column"].get<int>(), "prints-own-name",
                                           "field " + item["name"].get<std::string>() + " gets no value from " +
                                               g_options.dataPath + " and has no VALOR: it prints its own name"));
    }
  }
}

void Print(const std::string& file, const json& f, int& errors, int& warnings) {
  const bool error = f["severity"] == "error";
  (error ? errors : warnings)++;
  if (g_options.asJson) return;
  const int line = f["line"].get<int>();
  std::string where = file + ":";
  if (line > 0) where += std::to_string(line) + ":" + std::to_string(f["column"].get<int>()) + ":";
  std::cout << where << " " << f["severity"].get<std::string>() << ": " << f["message"].get<std::string>() << " ["
            << f["code"].get<std::string>() << "]\n";
  if (g_options.explain) std::cout << "    " << f["explanation"].get<std::string>() << "\n";
}

std::vector<json> Sorted(std::vector<json> findings) {
  std::stable_sort(findings.begin(), findings.end(), [](const json& a, const json& b) {
    return a["line"].get<int>() != b["line"].get<int>() ? a["line"].get<int>() < b["line"].get<int>()
                                                        : a["column"].get<int>() < b["column"].get<int>();
  });
  return findings;
}

}  // namespace

CLI::App* AddCheckCommand(CLI::App& app) {
  // Its exit codes are its own table, under the options.
  auto* check = app.add_subcommand("check",
                                   "Check definition files: what the reader skips and what cannot print as meant");
  check->add_option("definitions", g_options.files, "Definition files")->required();
  check->add_flag("--json", g_options.asJson, "Print the findings as JSON");
  check->add_option("--data", g_options.dataPath, "Also check a data file (band<TAB>item<TAB>value) against them");
  check->add_flag("--explain", g_options.explain, "Explain each finding's code under it");
  return check;
}

int RunCheck() {
  int errors = 0, warnings = 0;
  json files = json::array();
  for (const std::string& file : g_options.files) {
    const std::string text = CheckText(file);
    if (text.empty()) return 2;
    json report = json::parse(text);
    std::vector<json> findings(report["findings"].begin(), report["findings"].end());
    std::vector<json> dataFindings;
    if (!g_options.dataPath.empty()) CheckData(report, dataFindings, findings);
    findings = Sorted(std::move(findings));
    dataFindings = Sorted(std::move(dataFindings));
    for (const json& f : findings) Print(file, f, errors, warnings);
    for (const json& f : dataFindings) Print(g_options.dataPath, f, errors, warnings);
    json entry = {{"file", file}, {"findings", findings}};
    if (!g_options.dataPath.empty()) entry["data"] = {{"file", g_options.dataPath}, {"findings", dataFindings}};
    files.push_back(entry);
  }
  const auto plural = [](int n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); };
  if (g_options.asJson) {
    std::cout << json({{"files", files}, {"errors", errors}, {"warnings", warnings}}).dump(2) << "\n";
  } else {
    std::cout << plural(errors, "error") << " and " << plural(warnings, "warning") << " in "
              << plural(static_cast<int>(g_options.files.size()), "file") << "\n";
  }
  return errors > 0 ? 2 : warnings > 0 ? 1 : 0;
}

}  // namespace virelo::cli
