// virelo: the command-line host. It uses only the public headers.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "data_file.h"
#include "print_command.h"
#include "virelo/virelo.h"
#include "virelo/virelo_ext.h"

namespace {

using nlohmann::json;

// Counts the messages delivered to PrintMessage. Inspect and the preview branch of main turn a
// count above zero into a non-zero exit status.
int g_messages = 0;

// Installed by main as the library's message sink. Messages go to standard error, which keeps
// standard output free for the tables and the JSON.
void VIRELO_CALL PrintMessage(const char* text, void*) {
  ++g_messages;
  std::fprintf(stderr, "virelo: %s\n", text);
}

// Locale-independent, at most two decimals, no trailing zeros.
std::string Num(const json& value) {
  // A null or any other non-number yields a dash instead of a conversion error from get.
  if (!value.is_number()) return "-";
  const double v = value.get<double>();
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 2);
  std::string s(buffer, end);
  // Two decimals are written first and surplus ones cut: 2.50 ends as 2.5, and 3.00 passes through
  // "3." to 3.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // Rounding can leave a negative zero, as -0.004 does by way of -0.00, and it is printed without
  // the sign.
  return s == "-0" ? "0" : s;
}

// Colours carry red in the lowest byte. Known values get a name; for the rest the bytes are
// swapped into red, green, blue order, so 0xC08040 becomes #4080C0.
std::string ColourName(int c) {
  static const std::pair<int, const char*> names[] = {
      {0x000000, "black"},  {0x008000, "green"}, {0x0000FF, "red"},    {0xFF0000, "blue"},  {0xFFFFFF, "white"},
      {0x00FFFF, "yellow"}, {0x808080, "gray"},  {0x000080, "maroon"}, {0x800080, "purple"},
  };
  for (const auto& [value, name] : names) {
    if (value == c) return name;
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  return hex;
}

// Joins name, size and colour, then appends the styles in array order, each after a comma.
std::string FontText(const json& f) {
  std::string s = f["name"].get<std::string>() + " " + Num(f["size"]) + " pt, " + ColourName(f["color"].get<int>());
  for (const auto& style : f["styles"]) s += ", " + style.get<std::string>();
  return s;
}

// Width on a terminal: UTF-8 continuation bytes take no column.
std::size_t Columns(const std::string& s) {
  // A continuation byte has the top bits 10, so masking with 0xC0 gives 0x80. The two bytes C3 A9
  // of an accented e therefore count as one column.
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// A table whose columns are as wide as their widest cell.
class Table {
 public:
  // The header is stored as the first row, so it takes part in the width calculation and is
  // printed like the others.
  explicit Table(std::vector<std::string> header) { rows_.push_back(std::move(header)); }
  void Add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
  // Works in two passes, because no row can be padded before the widest cell of every column is
  // known.
  void Print(std::ostream& out, const std::string& indent) const {
    std::vector<std::size_t> widths;
    for (const auto& row : rows_) {
      // Rows may differ in length. The list grows to the longest row, and new entries start at
      // zero.
      widths.resize(std::max(widths.size(), row.size()));
      for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], Columns(row[i]));
    }
    for (const auto& row : rows_) {
      std::string line = indent;
      for (std::size_t i = 0; i < row.size(); ++i) {
        line += row[i];
        // Pads to the column width plus a gap of two: a cell of 3 columns in a column of 8 is
        // followed by 7 spaces. The last cell of a row gets none, so lines do not end in padding
        // added here.
        if (i + 1 < row.size()) line += std::string(widths[i] - Columns(row[i]) + 2, ' ');
      }
      out << line << "\n";
    }
  }

 private:
  std::vector<std::vector<std::string>> rows_;
};

// Describes the printer chosen in d. An index below zero stands for the default printer, and the
// text then names that one with its number; otherwise "(default)" is added when the chosen printer
// happens to be the default.
std::string PrinterText(const json& d) {
  const auto& printers = d["printers"];
  if (printers.empty()) return "none installed";
  const auto nameOf = [&](int i) -> std::string {
    // Also covers a negative default index, which would otherwise be used to index the array.
    if (i < 0 || i >= static_cast<int>(printers.size())) return "?";
    return printers[i]["name"].get<std::string>();
  };
  const int index = d["printerIndex"].get<int>();
  const int def = d["defaultPrinter"].get<int>();
  if (index < 0) return "the default printer (" + std::to_string(def) + ": " + nameOf(def) + ")";
  std::string s = std::to_string(index) + ": " + nameOf(index);
  if (index == def) s += " (default)";
  return s;
}

// Collects the parts first and joins them afterwards, so that commas appear only between parts. A
// band may have the master group, the parent, both or neither.
std::string BandLinks(const json& b) {
  std::vector<std::string> links;
  const auto ref = [](const json& v) { return v.is_null() ? std::string("none") : v.dump(); };
  if (b.contains("master")) {
    // A master can be a string or a band reference. The string is taken without JSON quotes, while
    // ref turns null into "none" and a number into its digits.
    links.push_back("master " + (b["master"].is_string() ? b["master"].get<std::string>() : ref(b["master"])));
    links.push_back("header " + ref(b["headerBand"]));
    links.push_back("footer " + ref(b["footerBand"]));
  }
  if (b.contains("parentBand")) links.push_back("parent " + ref(b["parentBand"]));
  std::string s;
  for (const auto& l : links) s += (s.empty() ? "" : ", ") + l;
  return s.empty() ? "-" : s;
}

// Gives the Value column of the items table. Keys other than kind are read inside the branch of
// their own kind, so a new kind needs its own branch or it shows as a dash.
std::string ItemDetail(const json& item) {
  const std::string kind = item.value("kind", "");
  if (kind == "text") return "caption \"" + item["caption"].get<std::string>() + "\"";
  if (kind == "system data") {
    std::string s = item["data"].get<std::string>();
    // An empty text is left out, so the data name stands alone without an empty pair of quotes and
    // a plus sign.
    if (!item["text"].get<std::string>().empty()) s = "\"" + item["text"].get<std::string>() + "\" + " + s;
    return s;
  }
  if (kind == "constant") return item["expression"].get<std::string>();
  if (kind == "shape") {
    return item["shape"].get<std::string>() + ", pen " + item["pen"]["style"].get<std::string>() + " " +
           Num(item["pen"]["width"]) + " " + ColourName(item["pen"]["color"].get<int>());
  }
  if (kind == "barcode") {
    std::string s = item["barType"].get<std::string>();
    // The character width is shown only with automatic width switched on.
    if (item["autoWidth"].get<bool>()) s += ", auto width " + Num(item["charWidth"]) + " per character";
    return s;
  }
  if (kind == "image") {
    std::string s;
    for (const char* flag : {"center", "stretch", "autoSize"}) {
      if (item[flag].get<bool>()) s += (s.empty() ? "" : ", ") + std::string(flag);
    }
    return s.empty() ? "-" : s;
  }
  return "-";
}

// The order of the output is settings, bands, items. d must outlive the call because paper,
// margins and bands are references into it.
void PrintReport(const std::string& file, const json& d, std::ostream& out) {
  const std::string unit = d["unit"].get<std::string>();
  const auto& paper = d["paper"];
  const auto& m = d["margins"];
  Table settings({"Definition", file});
  // An empty title would leave a blank cell, so a dash stands in for it.
  settings.Add({"Title", d["title"].get<std::string>().empty() ? "-" : d["title"].get<std::string>()});
  settings.Add({"Unit", unit});
  settings.Add({"Paper", paper["size"].get<std::string>() + ", " + Num(paper["width"]) + " x " + Num(paper["length"]) +
                             " (" + Num(paper["widthMm"]) + " x " + Num(paper["lengthMm"]) + " mm)"});
  settings.Add({"Margins", "left " + Num(m["left"]) + ", top " + Num(m["top"]) + ", right " + Num(m["right"]) +
                               ", bottom " + Num(m["bottom"])});
  settings.Add({"Columns", Num(d["columns"])});
  settings.Add({"Font", FontText(d["font"])});
  settings.Add({"Printer", PrinterText(d)});
  settings.Print(out, "");

  const auto& bands = d["bands"];
  out << "\nBands (" << bands.size() << ")\n";
  // Without bands there is nothing to tabulate, and the heading has already said so with a count
  // of 0.
  if (bands.empty()) return;
  Table bandTable({"#", "Name", "Type", "Height", "Breaks", "Links", "Font"});
  for (const auto& b : bands) {
    std::string breaks;
    if (b["forceNewPage"].get<bool>()) breaks += "page";
    if (b["forceNewColumn"].get<bool>()) breaks += std::string(breaks.empty() ? "" : ", ") + "column";
    if (b["alignToBottom"].get<bool>()) breaks += std::string(breaks.empty() ? "" : ", ") + "at bottom";
    bandTable.Add({Num(b["number"]), b["name"].get<std::string>(), b["type"].get<std::string>(), Num(b["height"]),
                   breaks.empty() ? "-" : breaks, BandLinks(b),
                   b["ownFont"].get<bool>() ? FontText(b["font"]) : "(report's)"});
  }
  bandTable.Print(out, "  ");
  for (const auto& b : bands) {
    // Bands without items already appear in the table above, so they get no heading of their own
    // here.
    if (b["items"].empty()) continue;
    out << "\nItems of band " << Num(b["number"]) << " " << b["name"].get<std::string>() << "\n";
    Table items({"#", "Name", "Kind", "Left", "Top", "Width", "Height", "Format", "Value", "Lines"});
    for (const auto& item : b["items"]) {
      const auto& s = item["size"];
      std::string lines;
      if (item.contains("lines")) {
        for (const auto& l : item["lines"]) lines += (lines.empty() ? "" : " | ") + l.get<std::string>();
      }
      // A format is put in quotes so that spaces in it can be seen, while an item without the key
      // gets a bare dash.
      items.Add({Num(item["number"]), item["name"].get<std::string>(), item.value("kind", "?"), Num(s["left"]),
                 Num(s["top"]), Num(s["width"]), Num(s["height"]),
                 item.contains("format") ? "\"" + item["format"].get<std::string>() + "\"" : "-", ItemDetail(item),
                 lines.empty() ? "-" : lines});
    }
    items.Print(out, "  ");
  }
}

// Reads the definition as a host does; InitReport itself says nothing of a missing file.
bool OpenDefinition(const std::string& file, const std::string& title) {
  // The file is opened merely to prove that it can be read and is closed at once; InitReport gets
  // the path, not the handle.
  if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
    std::fclose(f);
  } else {
    std::fprintf(stderr, "virelo: cannot open definition file %s\n", file.c_str());
    return false;
  }
  // No title is passed as a null pointer rather than as an empty string.
  InitReport(file.c_str(), title.empty() ? nullptr : title.c_str());
  return true;
}

// The active report's description; empty when there is none.
std::string Describe() {
  // The first call passes no buffer and asks for the size; a negative answer means there is no
  // description. The second call fills the buffer.
  const int32_t size = VireloDescribeReport(nullptr, 0);
  if (size < 0) return {};
  // One byte more than the size leaves room for the terminating zero, which the resize below cuts
  // off again. For a size of 10 the buffer has 11 bytes and the result 10.
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  VireloDescribeReport(text.data(), size + 1);
  text.resize(static_cast<std::size_t>(size));
  return text;
}

// Returns 1 if nothing could be described, 2 if the description was printed but the library also
// showed messages, and 0 otherwise.
int Inspect(const std::string& file, const std::string& title, bool asJson) {
  if (!OpenDefinition(file, title)) return 1;
  const std::string text = Describe();
  if (text.empty()) return 1;
  if (asJson) {
    std::cout << text << "\n";
  } else {
    PrintReport(file, json::parse(text), std::cout);
  }
  return g_messages > 0 ? 2 : 0;
}

// Guards the calls of std::stoi below. At most nine digits are accepted, and 999999999 still fits
// a 32-bit int, so the conversion cannot overflow. Signs, spaces and an empty string are refused.
bool AllDigits(const std::string& s) {
  return !s.empty() && s.size() < 10 && s.find_first_not_of("0123456789") == std::string::npos;
}

// A band or item by name first (names may be digits when quoted), else by number.
int32_t ResolveBand(const std::string& text) {
  const int32_t byName = FindBand(text.c_str());
  if (byName >= 0) return byName;
  // ItemCount doubles as the test for whether the band exists: a negative count means there is no
  // band of that number, while a band with zero items is accepted.
  if (AllDigits(text) && ItemCount(std::stoi(text)) >= 0) return std::stoi(text);
  return -1;
}

// The band must already be resolved. Item numbers start at 0, so with three items "2" is accepted
// and "3" gives -1.
int32_t ResolveItem(int32_t band, const std::string& text) {
  const int32_t byName = FindItem(band, text.c_str());
  if (byName >= 0) return byName;
  if (AllDigits(text) && std::stoi(text) < ItemCount(band)) return std::stoi(text);
  return -1;
}

// Only s is lowered, so the suffix must be passed in lower case: "Report.PDF" matches ".pdf". The
// length test comes first because the unsigned subtraction would wrap for a shorter s.
bool EndsWith(std::string s, const std::string& suffix) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Resolves the whole file before setting a single value. If any line is faulty the report keeps
// the values it had, and the user sees the errors together instead of one per run.
int LoadData(const std::string& dataPath) {
  std::ifstream fileStream;
  // in points to standard input or to fileStream, which is declared outside the if so that it is
  // still open when the data is read.
  std::istream* in = &std::cin;
  if (dataPath != "-") {
    fileStream.open(dataPath, std::ios::binary);
    if (!fileStream) {
      std::fprintf(stderr, "virelo: cannot open data file %s\n", dataPath.c_str());
      return 1;
    }
    in = &fileStream;
  }
  const virelo::cli::DataFile data = virelo::cli::ReadDataFile(*in);
  // Starts with the errors found while reading, so those and the names that cannot be resolved are
  // reported in one list.
  std::vector<std::string> errors = data.errors;
  struct Value {
    int32_t band, item;
    // Points into data.lines, which avoids copying the values. data must stay alive and unchanged
    // until the last AgrItem call.
    const std::string* text;
  };
  std::vector<Value> values;
  values.reserve(data.lines.size());
  for (const virelo::cli::DataLine& line : data.lines) {
    const int32_t band = ResolveBand(line.band);
    if (band < 0) {
      errors.push_back("line " + std::to_string(line.line) + ": no band " + line.band);
      // Without a band the item cannot be looked up, so the line yields one error and not two.
      continue;
    }
    const int32_t item = ResolveItem(band, line.item);
    if (item < 0) {
      errors.push_back("line " + std::to_string(line.line) + ": band " + line.band + " has no item " + line.item);
      continue;
    }
    values.push_back({band, item, &line.value});
  }
  if (!errors.empty()) {
    // Caps the listing at 20: with 23 errors, 20 are printed, followed by "... and 3 more".
    for (std::size_t i = 0; i < errors.size() && i < 20; ++i) {
      std::fprintf(stderr, "virelo: %s: %s\n", dataPath.c_str(), errors[i].c_str());
    }
    if (errors.size() > 20) std::fprintf(stderr, "virelo: ... and %zu more\n", errors.size() - 20);
    return 1;
  }
  // Values are handed over in file order, so lines naming the same item arrive in the order they
  // were written.
  for (const Value& v : values) AgrItem(v.band, v.item, v.text->c_str());
  return 0;
}

// Loads the definition and its values the way a host would.
int LoadReport(const std::string& file, const std::string& dataPath, const std::string& title) {
  if (!OpenDefinition(file, title)) return 1;
  // Without a data path the definition is used as it stands. The definition has to come first
  // because the names in the data are looked up in it.
  return dataPath.empty() ? 0 : LoadData(dataPath);
}

int Render(const std::string& file, const std::string& dataPath, const std::string& title, const std::string& out,
           int dpi) {
  // The ending of the output name selects the format. Anything but .pdf is taken as a pattern for
  // PNG pages and must contain %d; this is checked before anything is loaded.
  const bool pdf = EndsWith(out, ".pdf");
  if (!pdf && out.find("%d") == std::string::npos) {
    std::fprintf(stderr, "virelo: %s: write a .pdf file, or PNG pages named with %%d for the page number\n",
                 out.c_str());
    return 1;
  }
  if (LoadReport(file, dataPath, title) != 0) return 1;
  // The resolution applies to PNG pages alone. Either call returns the page count, or a negative
  // number on failure.
  const int32_t pages = pdf ? VireloExportPdf(out.c_str()) : VireloExportPng(out.c_str(), dpi);
  if (pages < 0) return 1;
  std::fprintf(stderr, "virelo: wrote %d page%s to %s\n", pages, pages == 1 ? "" : "s", out.c_str());
  return 0;
}

int Printers() {
  // No definition is needed here, but Describe needs an active report to answer, so one is started
  // without a file or title.
  InitReport(nullptr, nullptr);
  const std::string text = Describe();
  if (text.empty()) return 1;
  const json d = json::parse(text);
  if (d["printers"].empty()) {
    std::cout << "No printers installed.\n";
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

int main(int argc, char** argv) {
  CLI::App app{"virelo: reports from definition files"};
  // Exactly one subcommand must be given, which is why the subcommands below can share variables
  // such as file and title.
  app.require_subcommand(1);
  // Installed before any subcommand runs, so that messages from loading are printed and counted
  // too.
  VireloSetMessageSink(PrintMessage, nullptr);

  std::string file, title;
  bool asJson = false;
  auto* inspect = app.add_subcommand("inspect", "Show a definition's settings, bands and items");
  inspect->add_option("definition", file, "Definition file")->required();
  inspect->add_option("--title", title, "Title, as a host would pass it");
  inspect->add_flag("--json", asJson, "Print the description as JSON");

  std::string dataPath, out;
  int dpi = 150;
  auto* render = app.add_subcommand("render", "Lay a report out into a PDF file or PNG pages");
  render->add_option("definition", file, "Definition file")->required();
  render->add_option("--data", dataPath, "Values: band<TAB>item<TAB>value per line, - for standard input");
  render->add_option("--title", title, "Report title (replaces the definition's)");
  render->add_option("-o,--output", out, "OUT.pdf, or OUT-%d.png for one PNG per page")->required();
  render->add_option("--dpi", dpi, "Resolution of PNG pages")->check(CLI::Range(1, 2400));

  std::string pattern;
  auto* print = app.add_subcommand("print", "Print a report on an installed printer");
  print->add_option("definition", file, "Definition file")->required();
  print->add_option("--data", dataPath, "Values: band<TAB>item<TAB>value per line, - for standard input");
  print->add_option("--title", title, "Report title, also the print job's name");
  print->add_option("--printer", pattern, "Printer name pattern (* ? [set]); default: the definition's or the system's");
  // A bare --wait stores 60 and --wait=5 stores 5. Without the flag the count is 0 and -1 is
  // passed on, meaning that the job is not followed.
  int waitSeconds = -1;
  auto* wait = print->add_flag("--wait{60}", waitSeconds, "Follow the job to its end, at most SECONDS (default 60)")
                   ->check(CLI::Range(0, 86400));

  auto* preview = app.add_subcommand("preview", "Show a report in the preview window");
  preview->add_option("definition", file, "Definition file")->required();
  preview->add_option("--data", dataPath, "Values: band<TAB>item<TAB>value per line, - for standard input");
  preview->add_option("--title", title, "Report title, also the window's caption");

  auto* printers = app.add_subcommand("printers", "List the installed printers with their numbers");

  // The macro returns from main by itself after a parse error or a request for help, so the code
  // below sees valid options.
  CLI11_PARSE(app, argc, argv);
  if (inspect->parsed()) return Inspect(file, title, asJson);
  if (printers->parsed()) return Printers();
  if (print->parsed() || preview->parsed()) {
    // The pattern is set before loading and once more after it, because the definition may bring
    // its own printer and the command line is meant to win. Preview has no --printer option and
    // skips both.
    if (print->parsed() && !pattern.empty()) SetPrinter(pattern.c_str());
    if (LoadReport(file, dataPath, title) != 0) return 1;
    if (print->parsed() && !pattern.empty()) SetPrinter(pattern.c_str());  // over the definition's choice
    if (print->parsed()) {
      return virelo::cli::PrintLoadedReport({pattern, wait->count() > 0 ? waitSeconds : -1}, PrintMessage);
    }
    PreviewRep();
    return g_messages > 0 ? 1 : 0;
  }
  if (render->parsed()) return Render(file, dataPath, title, out, dpi);
  return 0;
}
