// virelo inspect: a definition's settings, bands and items with the numbers a host uses.
#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "command.h"
#include "host.h"
#include "table.h"

namespace virelo::cli {
namespace {

using nlohmann::json;

// Locale-independent, at most two decimals, no trailing zeros.
std::string Num(const json& value) {
  // Any value that is not a JSON number, null included, is shown as a dash.
  if (!value.is_number()) return "-";
  const double v = value.get<double>();
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 2);
  std::string s(buffer, end);
  // Zeros are stripped only behind a decimal point: 12.50 becomes 12.5, while 210.00 shrinks to
  // "210." and then loses the point as well.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // A tiny negative such as -0.001 is rounded to -0.00 and stripped to -0, so the sign is dropped
  // here.
  return s == "-0" ? "0" : s;
}

// The low byte of c is red and the third byte blue, so 0x0000FF is red. A value outside the table
// is written red first: 0x123456 gives #563412.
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

// Expects an object with name, size, color and styles. Size 10, colour 0 and the single style
// "bold" give "<name> 10 pt, black, bold"; an empty styles array adds nothing.
std::string FontText(const json& f) {
  std::string s = f["name"].get<std::string>() + " " + Num(f["size"]) + " pt, " + ColourName(f["color"].get<int>());
  for (const auto& style : f["styles"]) s += ", " + style.get<std::string>();
  return s;
}

// A negative printerIndex means that no printer was chosen, so the default one is named instead.
// Both indexes are positions in the printers array, and nameOf answers "?" for one outside it
// rather than reading past the end.
std::string PrinterText(const json& d) {
  const auto& printers = d["printers"];
  if (printers.empty()) return "none installed";
  const auto nameOf = [&](int i) -> std::string {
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

// The link keys are looked up with contains because not every band has them. A master of 1 with a
// null header and footer 3 gives "master 1, header none, footer 3"; a band without links gives a
// dash.
std::string BandLinks(const json& b) {
  std::vector<std::string> links;
  // dump writes a number as plain digits but would put quotes round a string, which is why a
  // string master is taken out with get instead.
  const auto ref = [](const json& v) { return v.is_null() ? std::string("none") : v.dump(); };
  if (b.contains("master")) {
    links.push_back("master " + (b["master"].is_string() ? b["master"].get<std::string>() : ref(b["master"])));
    links.push_back("header " + ref(b["headerBand"]));
    links.push_back("footer " + ref(b["footerBand"]));
  }
  if (b.contains("parentBand")) links.push_back("parent " + ref(b["parentBand"]));
  std::string s;
  for (const auto& l : links) s += (s.empty() ? "" : ", ") + l;
  return s.empty() ? "-" : s;
}

// The kind decides which other keys are read, so a key belonging to one kind is not touched for
// another. A kind not handled here, or a missing one, ends in the dash at the bottom.
std::string ItemDetail(const json& item) {
  const std::string kind = item.value("kind", "");
  if (kind == "text") return "caption \"" + item["caption"].get<std::string>() + "\"";
  if (kind == "system data") {
    std::string s = item["data"].get<std::string>();
    // A non-empty text goes in front in quotes, so the text "Page " gives "Page " + followed by
    // the data name.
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
    if (item["autoWidth"].get<bool>()) s += ", auto width " + Num(item["charWidth"]) + " per character";
    return s;
  }
  if (kind == "image") {
    std::string s;
    for (const char* flag : {"center", "stretch", "autoSize"}) {
      // The flags keep the order of the list: center and autoSize set gives "center, autoSize".
      // The std::string around flag is needed because two character pointers cannot be added.
      if (item[flag].get<bool>()) s += (s.empty() ? "" : ", ") + std::string(flag);
    }
    return s.empty() ? "-" : s;
  }
  return "-";
}

// Writes the settings, then a table of bands, then one table of items for each band that has some.
// It reads d by fixed keys, so a key renamed in the library's description must be renamed here
// too.
void PrintReport(const std::string& file, const json& d, std::ostream& out) {
  const std::string unit = d["unit"].get<std::string>();
  const auto& paper = d["paper"];
  const auto& m = d["margins"];
  Table settings({"Definition", file});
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
  // With no bands the report ends after the line "Bands (0)", without an empty table.
  if (bands.empty()) return;
  Table bandTable({"#", "Name", "Type", "Height", "Breaks", "Links", "Font"});
  for (const auto& b : bands) {
    std::string breaks;
    if (b["forceNewPage"].get<bool>()) breaks += "page";
    // The separator depends on what has been collected so far, so a column break alone gives
    // "column" and both breaks give "page, column".
    if (b["forceNewColumn"].get<bool>()) breaks += std::string(breaks.empty() ? "" : ", ") + "column";
    if (b["alignToBottom"].get<bool>()) breaks += std::string(breaks.empty() ? "" : ", ") + "at bottom";
    bandTable.Add({Num(b["number"]), b["name"].get<std::string>(), b["type"].get<std::string>(), Num(b["height"]),
                   breaks.empty() ? "-" : breaks, BandLinks(b),
                   b["ownFont"].get<bool>() ? FontText(b["font"]) : "(report's)"});
  }
  bandTable.Print(out, "  ");
  for (const auto& b : bands) {
    if (b["items"].empty()) continue;
    out << "\nItems of band " << Num(b["number"]) << " " << b["name"].get<std::string>() << "\n";
    Table items({"#", "Name", "Kind", "Left", "Top", "Width", "Height", "Format", "Value", "Lines"});
    for (const auto& item : b["items"]) {
      const auto& s = item["size"];
      std::string lines;
      // The lines key is optional. Several lines share one cell, joined by a bar, because a line
      // break inside a cell would spoil the table.
      if (item.contains("lines")) {
        for (const auto& l : item["lines"]) lines += (lines.empty() ? "" : " | ") + l.get<std::string>();
      }
      items.Add({Num(item["number"]), item["name"].get<std::string>(), item.value("kind", "?"), Num(s["left"]),
                 Num(s["top"]), Num(s["width"]), Num(s["height"]),
                 item.contains("format") ? "\"" + item["format"].get<std::string>() + "\"" : "-", ItemDetail(item),
                 lines.empty() ? "-" : lines});
    }
    items.Print(out, "  ");
  }
}

// The definition has to be opened first, since Describe reports on the active report. With asJson
// the library's text goes out unparsed, exactly as received.
int Inspect(const std::string& file, const std::string& title, bool asJson) {
  if (!OpenDefinition(file, title)) return kBadInput;
  const std::string text = Describe();
  if (text.empty()) return kDoneWithErrors;
  if (asJson) {
    std::cout << text << "\n";
  } else {
    PrintReport(file, json::parse(text), std::cout);
  }
  // Messages shown while loading or describing change the status even though the report was
  // printed.
  return MessageCount() > 0 ? kDoneWithErrors : kDone;
}

}  // namespace

Command AddInspect(CLI::App& app) {
  struct Options {
    std::string file, title;
    bool asJson = false;
  };
  // The parser writes into these options after this function has returned, so they live on the
  // heap. The lambda's copy of the pointer keeps them alive as long as the returned command
  // exists.
  auto o = std::make_shared<Options>();
  auto* sub = app.add_subcommand("inspect", "Show a definition's settings, bands and items");
  sub->add_option("definition", o->file, "Definition file")->required();
  sub->add_option("--title", o->title, "Title, as a host would pass it");
  sub->add_flag("--json", o->asJson, "Print the description as JSON");
  return {sub, [o] { return Inspect(o->file, o->title, o->asJson); }};
}

}  // namespace virelo::cli
