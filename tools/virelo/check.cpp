// virelo check: the library's findings on each definition in compiler form,
// and the data file's against the report the definition describes.
#include "check.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "data_file.h"
#include "host.h"
#include "text_bytes.h"
#include "engine/numbers.h"
#include "virelo/virelo.h"
#include "virelo/virelo_ext.h"

namespace virelo::cli {
namespace {

using nlohmann::json;

// The command line's settings, held at namespace scope because CLI11 keeps references to them from
// AddCheckCommand and writes through those when it parses. RunCheck and its helpers read them
// afterwards. An empty data path means no data file was named, and then CheckData is not called.
struct Options {
  std::vector<std::string> files;
  DataOptions data;
  bool asJson = false;
  bool explain = false;
} g_options;

// A finding raised below passes the same code string to Finding, and Explain matches it here by
// text. A code renamed in one place alone would leave its finding with an empty explanation.
constexpr std::pair<const char*, const char*> kDataCodes[] = {
    {"data-unreadable", "The data file could not be read."},
    {"data-syntax",
     "A TSV line is band<TAB>item<TAB>value, a CSV file a header row of item names and then one record a row, a "
     "JSON file an array of objects; what does not read so is refused, and render stores nothing."},
    {"data-record",
     "A CSV row or a JSON object is one record: an item twice in it, or a record that would continue the one "
     "before it, is refused."},
    {"data-unknown-band", "A value for a band the definition does not have is refused."},
    {"data-unknown-item", "A value for an item its band does not have is refused."},
    {"data-never-prints",
     "The value goes to a field that never prints: its band never prints, or shapes take no value."},
    {"data-ean-length",
     "EAN13, EAN8 and UPCA fields follow the value's length: 13 digits print as EAN-13, 12 or 11 as UPC-A, 8 or 7 "
     "as EAN-8, others as text in place of bars."},
    {"data-check-digit",
     "An EAN or UPC code given with its check digit (13, 12 or 8 digits) prints only when that digit is right; "
     "otherwise it prints as text in place of bars."},
    {"data-not-numeric",
     "EAN, UPC and Interleaved 2 of 5 carry digits only; other values print as text in place of bars."},
    {"data-picture",
     "A picture field's value names a file render loads when the record prints: BMP, ICO, PNG, JPEG, WMF or EMF, "
     "by its extension and first bytes; one it cannot read or decode stops the output with an ERROR message. The "
     "check reads the name and the first bytes only: a file damaged further in still fails when printed."},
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

// Each call checks the file again: a buffer that usually holds the answer
// saves asking for its size first.
std::string CheckText(const std::string& file) {
  std::string text(std::size_t{1} << 20, '\0');
  int32_t size = VireloCheckDefinition(file.c_str(), text.data(), static_cast<int32_t>(text.size()));
  // A negative size is a failure and is handed on as an empty string, which RunCheck tests for.
  if (size < 0) return {};
  // The size is taken without the terminating NUL, so one equal to the buffer's is already too
  // long. A report of 1048576 bytes, for example, needs the second call with a buffer of 1048577.
  if (static_cast<std::size_t>(size) >= text.size()) {
    text.assign(static_cast<std::size_t>(size) + 1, '\0');
    size = VireloCheckDefinition(file.c_str(), text.data(), size + 1);
    if (size < 0) return {};
  }
  text.resize(static_cast<std::size_t>(size));
  return text;
}

bool AllDigits(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

// The bands and items the checker describes, looked up as render looks them up in the library.
DataTarget TargetOf(const json& bands) {
  // The first entry with exactly these bytes wins, and its index is the number used from here on.
  // Trying the name in another encoding is left to ResolveData.
  const auto named = [](const json& list, const std::string& name) -> std::int32_t {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i]["name"].get<std::string>() == name) return static_cast<std::int32_t>(i);
    }
    return -1;
  };
  const auto inRange = [&bands](std::int32_t band) { return band >= 0 && static_cast<std::size_t>(band) < bands.size(); };
  // The lambdas hold the bands by reference, so the report must outlive the target. An item count
  // of -1 tells ResolveData that there is no band of that number, while 0 is a band without items.
  return {
      [&bands, named](const std::string& name) { return named(bands, name); },
      [&bands, named, inRange](std::int32_t band, const std::string& name) {
        return inRange(band) ? named(bands[band]["items"], name) : -1;
      },
      [&bands, inRange](std::int32_t band) {
        return inRange(band) ? static_cast<std::int32_t>(bands[band]["items"].size()) : -1;
      },
  };
}

// The reader's and the resolution's "line N: reason", as a finding of its kind.
json DataError(const std::string& error) {
  const int line = std::atoi(error.c_str() + 5);
  const std::size_t colon = error.find(": ");
  const std::string reason = colon == std::string::npos ? error : error.substr(colon + 2);
  // The code is chosen by the wording of the messages, so a message reworded in data_file.cpp must
  // be reworded here too. The spaces count: "no band X" is an unknown band, but "no band: the band
  // column is empty" falls through to data-syntax, and so does "band and item must not be empty".
  const char* code = reason.starts_with("no band ")                                           ? "data-unknown-band"
                     : reason.starts_with("band ") && reason.find(" has no item ") != std::string::npos ? "data-unknown-item"
                     : reason.find(" in one record") != std::string::npos ||
                             reason.find("would continue the one before") != std::string::npos
                         ? "data-record"
                         : "data-syntax";
  return Finding(true, line, 1, code, reason);
}

// The GS1 check digit of the digits before it.
char CheckDigit(std::string_view digits) {
  // Weights run 3, 1, 3, 1 from the rightmost digit, so one loop serves codes of different
  // lengths. For 1234567 the sum is 21+6+15+4+9+2+3 = 60, and the outer modulo turns 10 - 0 into
  // check digit 0.
  int sum = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const int d = digits[digits.size() - 1 - i] - '0';
    sum += i % 2 == 0 ? 3 * d : d;
  }
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// A retail field prints the symbology the value's length makes, whatever its type says.
const char* RetailSymbol(std::size_t digits) {
  // 7 and 11 digits are codes given without their check digit. Any other length has no symbology,
  // and the null result becomes the data-ean-length error.
  return digits == 13 ? "EAN-13" : digits == 11 || digits == 12 ? "UPC-A" : digits == 7 || digits == 8 ? "EAN-8" : nullptr;
}

// Expects a non-empty value of digits only, which BarcodeFinding has tested. At most one finding
// comes back: a length that cannot print comes first, then a wrong check digit, and last the
// warning that another symbology than the field's own is printed.
std::optional<json> RetailFinding(const std::string& type, const std::string& value, const std::string& name, int line) {
  const char* own = type == "EAN13" ? "EAN-13" : type == "EAN8" ? "EAN-8" : "UPC-A";
  const std::size_t n = value.size();
  const char* symbol = RetailSymbol(n);
  const std::string given = std::string(own) + " barcode " + name + " is given " + std::to_string(n) + " digits: ";
  if (!symbol) return Finding(true, line, 1, "data-ean-length", given + "it prints as text in place of bars");
  // These are the lengths that include a check digit. With 7 or 11 digits there is none to
  // compare, so those go straight on to the symbology test.
  if (n == 8 || n == 12 || n == 13) {
    const char want = CheckDigit(std::string_view(value).substr(0, n - 1));
    if (value.back() != want) {
      return Finding(true, line, 1, "data-check-digit",
                     "value '" + value + "' for " + type + " barcode " + name + " ends in check digit " +
                         value.back() + " where " + symbol + " takes " + want +
                         ": it prints as text in place of bars" +
                         (type == "EAN13" && n == 12 ? "; as an EAN-13 these 12 digits are " + value + CheckDigit(value)
                                                     : std::string()));
    }
  }
  // The string_view makes this a comparison of text; two const char pointers would be compared by
  // address.
  if (std::string_view(symbol) == own) return std::nullopt;
  std::string message = given + "it prints as " + symbol;
  // Twelve digits are ambiguous. 123456789012 ends in the right UPC-A check digit, 2, so it prints
  // as UPC-A and scans as 0123456789012, while the same twelve digits as the start of an EAN-13
  // would make 1234567890128. That is why this case gets the longer message.
  if (type == "EAN13" && n == 12) {
    message += ", which scans as GTIN 0" + value + ", not as the EAN-13 " + value + CheckDigit(value) +
               ": give EAN-13 codes all 13 digits";
  }
  return Finding(false, line, 1, "data-ean-length", message);
}

std::optional<json> BarcodeFinding(const std::string& type, const std::string& value, const std::string& name,
                                   int line) {
  const bool retail = type == "EAN13" || type == "EAN8" || type == "UPCA";
  // An empty value is no error here, and AllDigits is false for it, so it also stays out of
  // RetailFinding. ITF and ITFC are tested for digits alone; barcode types not named in this
  // function yield no finding.
  if ((retail || type == "ITF" || type == "ITFC") && !value.empty() && !AllDigits(value)) {
    return Finding(true, line, 1, "data-not-numeric",
                   "value '" + value + "' for " + type + " barcode " + name +
                       " is not all digits: it prints as text in place of bars");
  }
  if (retail && AllDigits(value)) return RetailFinding(type, value, name, line);
  return std::nullopt;
}

// What the file's extension and first bytes say render cannot load, as its
// picture readers check them first; empty when nothing.
std::string PictureProblem(const std::string& file) {
  std::string ext;
  // The dot counts only after the last slash of either kind, so "dir.v2/logo" has no extension.
  // The result is lowercased before it is compared.
  const std::size_t slash = file.find_last_of("/\\"), dot = file.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ext = file.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // These extensions form one group: the content test below takes either a PNG or a JPEG signature
  // for each of them, so a JPEG named .png passes.
  const bool encoded = ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "jpe";
  if (!encoded && ext != "bmp" && ext != "ico" && ext != "wmf" && ext != "emf") {
    return ext.empty() ? "the file name has no picture extension (bmp, ico, png, jpg, wmf or emf)"
                       : "pictures of type ." + ext + " are not supported (bmp, ico, png, jpg, wmf or emf)";
  }
  std::string head, reason;
  std::ifstream in(file, std::ios::binary);
  if (!in) return "the file cannot be read: " + std::string(std::strerror(errno));
  // 64 bytes cover the furthest field tested, the four bytes at offset 40 of an enhanced metafile.
  // The string is then cut to what was really read.
  head.resize(64);
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  // A file shorter than 64 bytes sets failbit together with eofbit, so fail() would reject small
  // files that were read in full. An empty file passes this test and is reported below as not
  // being a picture of its type.
  if (in.bad() || (head.empty() && !in.eof())) return "the file cannot be read";
  // A byte past the end reads as 0x100, more than a real byte can hold. It pushes a 16-bit field
  // above 0xFFFF and a 32-bit one above 0xFFFFFFFF, so a truncated file cannot match by chance.
  // This is also why le32 works in 64 bits.
  const auto at = [&](std::size_t i) { return i < head.size() ? static_cast<unsigned char>(head[i]) : 0x100u; };
  const auto le16 = [&](std::size_t i) { return at(i) | (at(i + 1) << 8); };
  const auto le32 = [&](std::size_t i) { return static_cast<std::uint64_t>(le16(i)) | (std::uint64_t{le16(i + 2)} << 16); };
  bool fits = false;
  const char* what = "";
  if (encoded) {
    fits = head.starts_with("\x89PNG\r\n\x1a\n") || head.starts_with("\xFF\xD8\xFF");
    what = "a PNG or JPEG picture";
  } else if (ext == "bmp") {
    fits = head.starts_with("BM");
    what = "a Windows bitmap";
  } else if (ext == "ico") {
    fits = le16(0) == 0 && (le16(2) == 1 || le16(2) == 2);
    what = "an icon file";
  } else if (ext == "wmf") {
    // When the first four bytes hold this value, the fields to test begin 22 bytes further on;
    // otherwise they begin at the start of the file.
    const std::size_t start = le32(0) == 0x9AC6CDD7u ? 22 : 0;
    fits = (le16(start) == 1 || le16(start) == 2) && le16(start + 2) == 9;
    what = "a Windows metafile";
  } else {
    fits = le32(0) == 1 && le32(40) == 0x464D4520u;  // EMR_HEADER, " EMF"
    what = "an enhanced metafile";
  }
  return fits ? std::string() : "the file is not " + std::string(what);
}

// The values as render stores them: read with the same reader and options, and
// resolved against the bands and items the check describes.
std::vector<StoredValue> ReadValues(const json& bands, DataFile& data, std::vector<json>& findings) {
  // Read once: standard input serves every definition checked against it.
  static std::string text, reason;
  // The static initialiser runs on the first call, and later definitions reuse its text or its
  // failure. With an unreadable file, each definition checked therefore gets its own
  // data-unreadable finding.
  static const bool read = ReadWholeFile(g_options.data.path, text, reason);
  if (!read) {
    findings.push_back(Finding(true, 0, 0, "data-unreadable", "cannot read the data file: " + reason));
    return {};
  }
  const DataOptions& o = g_options.data;
  // A format given on the command line wins over the path's extension. It must be a name
  // DataFormatNamed knows, because the result is dereferenced directly.
  data = ReadData(text, o.format.empty() ? DataFormatOf(o.path) : *DataFormatNamed(o.format), o.band);
  std::vector<std::string> errors = data.errors;
  // The list starts as a copy of the reader's errors and ResolveData appends its own, so both
  // kinds become findings in one pass. Values that did resolve are returned and checked even when
  // other lines failed.
  std::vector<StoredValue> values = ResolveData(data, TargetOf(bands), errors);
  for (const std::string& error : errors) findings.push_back(DataError(error));
  return values;
}

// Findings on the data file, plus one on the definition for each plain text
// field that no line gives a value.
void CheckData(const json& report, std::vector<json>& dataFindings, std::vector<json>& definitionFindings) {
  const json& bands = report["bands"];
  // Must live as long as values does: each StoredValue points to its text and its source line
  // inside this object.
  DataFile data;
  const std::vector<StoredValue> values = ReadValues(bands, data, dataFindings);
  const char decimal = report.contains("decimal") ? report["decimal"].get<std::string>()[0] : ',';
  // Items are told apart by their address in the report, because a name may occur in more than one
  // band. The report is const here, so the addresses stay valid.
  std::set<const json*> fed;
  std::set<const json*> toldOnce;
  for (const StoredValue& v : values) {
    const json& band = bands[v.band];
    const json& item = band["items"][v.item];
    const int at = v.source->line;
    const std::string& value = *v.value;
    // Recorded before the checks, so a field whose value is faulty still counts as having been
    // given one.
    fed.insert(&item);
    const std::string bandName = Escaped(band["name"].get<std::string>());
    const std::string name = bandName + " " + Escaped(item["name"].get<std::string>());
    const std::string kind = item["kind"].get<std::string>();
    // The insert comes last in the condition, so an item is marked only when the warning applies.
    // A file with 500 records for a band that never prints then yields one warning an item, at its
    // first value.
    if ((!band["prints"].get<bool>() || kind == "shape") && toldOnce.insert(&item).second) {
      dataFindings.push_back(Finding(false, at, 1, "data-never-prints",
                                     kind == "shape" ? "a value for shape " + name + ", which takes none"
                                                     : "values for " + name + " never print: band " + bandName +
                                                           " never prints"));
    }
    if (kind == "computed") {
      dataFindings.push_back(Finding(true, at, 1, "data-computed",
                                     "a value for computed field " + name + ", which the library computes: refused"));
      // The library refuses the value, so the tests of its content below would say nothing useful.
      continue;
    }
    engine::Decimal number;
    const bool blank = value.find_first_not_of(" \t") == std::string::npos;
    // Values of spaces and tabs alone are passed over, and so are items whose description has no
    // readAsNumber key. The finding is a warning, since the value is left out of the computed
    // fields without stopping the output.
    if (item.value("readAsNumber", false) && !blank && !engine::ReadNumber(value, decimal, number)) {
      dataFindings.push_back(Finding(false, at, 1, "data-not-a-number",
                                     "value '" + value + "' for " + name +
                                         " does not read as a number with DECIMAL '" + std::string(1, decimal) +
                                         "': the computed fields that read it leave it out"));
    }
    if (kind == "image" && !blank) {
      if (const std::string problem = PictureProblem(value); !problem.empty()) {
        dataFindings.push_back(Finding(true, at, 1, "data-picture",
                                       "picture '" + Escaped(value) + "' for " + name + ": " + problem +
                                           "; render stops there with an ERROR message and writes nothing"));
      }
    }
    if (kind == "barcode") {
      if (auto f = BarcodeFinding(item["barType"].get<std::string>(), value, name, at)) dataFindings.push_back(*f);
    }
  }
  for (const json& band : bands) {
    // Fields in bands that never print are skipped, as their names cannot appear on paper either.
    if (!band["prints"].get<bool>()) continue;
    for (const json& item : band["items"]) {
      if (!item["printsName"].get<bool>() || fed.count(&item)) continue;
      // The position is the field's place in the definition, so this goes into the definition's
      // list and is printed under that file's name.
      definitionFindings.push_back(Finding(false, item["line"].get<int>(), item["column"].get<int>(), "prints-own-name",
                                           "field " + Escaped(item["name"].get<std::string>()) + " gets no value from " +
                                               g_options.data.path + " and has no VALOR: it prints its own name"));
    }
  }
}

void Print(const std::string& file, const json& f, int& errors, int& warnings) {
  // Counting comes before the JSON test because the totals and the exit status depend on it in
  // both output modes.
  const bool error = f["severity"] == "error";
  (error ? errors : warnings)++;
  if (g_options.asJson) return;
  const int line = f["line"].get<int>();
  std::string where = file + ":";
  // Without a line number the prefix is the file name and a colon alone, in place of
  // file:line:column:.
  if (line > 0) where += std::to_string(line) + ":" + std::to_string(f["column"].get<int>()) + ":";
  std::cout << where << " " << f["severity"].get<std::string>() << ": " << f["message"].get<std::string>() << " ["
            << f["code"].get<std::string>() << "]\n";
  if (g_options.explain) std::cout << "    " << f["explanation"].get<std::string>() << "\n";
}

std::vector<json> Sorted(std::vector<json> findings) {
  // The stable sort keeps findings at the same position in the order they were raised, such as
  // several about one data line, which all carry column 1.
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
  AddDataOptions(*check, g_options.data);
  check->add_flag("--explain", g_options.explain, "Explain each finding's code under it");
  return check;
}

int RunCheck() {
  int errors = 0, warnings = 0;
  json files = json::array();
  for (const std::string& file : g_options.files) {
    const std::string text = CheckText(file);
    // An empty text means there is no report to parse. The run ends here with the error status,
    // before the totals or the JSON are written.
    if (text.empty()) return 2;
    json report = json::parse(text);
    // Copied out of the report so that CheckData can add to the list while the report, whose items
    // it tracks by address, stays unchanged.
    std::vector<json> findings(report["findings"].begin(), report["findings"].end());
    std::vector<json> dataFindings;
    if (!g_options.data.path.empty()) CheckData(report, dataFindings, findings);
    // Sorting has to follow CheckData, which appends its prints-own-name findings after the
    // library's own.
    findings = Sorted(std::move(findings));
    dataFindings = Sorted(std::move(dataFindings));
    for (const json& f : findings) Print(file, f, errors, warnings);
    // The data file is checked afresh against each definition, so one bad line in it is printed
    // and counted once for every definition it fails against.
    for (const json& f : dataFindings) Print(g_options.data.path, f, errors, warnings);
    // The JSON library turns a list of pairs whose first elements are strings into an object, so
    // these braces make keys and values. The "data" key is present only when a data file was
    // named.
    json entry = {{"file", file}, {"findings", findings}};
    if (!g_options.data.path.empty()) entry["data"] = {{"file", g_options.data.path}, {"findings", dataFindings}};
    files.push_back(entry);
  }
  // Gives "1 error" but "0 errors" and "2 errors".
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
