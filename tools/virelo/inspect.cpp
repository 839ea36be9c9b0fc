// virelo inspect: a definition's settings, bands and items with the numbers a host uses.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "command.h"
#include "host.h"
#include "table.h"

namespace virelo::cli {
namespace {

using nlohmann::json;

// Locale-independent, at most two decimals, no trailing zeros.
std::string Num(const json& value) {
  // A missing member arrives here as null and shows as a dash instead of throwing.
  if (!value.is_number()) return "-";
  const double v = value.get<double>();
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 2);
  std::string s(buffer, end);
  // Two decimals are written first and then cut back: 12.50 becomes 12.5, and 3.00 loses its zeros
  // and then the point.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // A small negative such as -0.001 is rounded to -0.00 and trimmed to -0, which would look odd in
  // a table.
  return s == "-0" ? "0" : s;
}

// Colours hold red in the lowest byte, then green, then blue, so 0x0000FF is red. Exact matches
// get a name; others are written with red first, for example 0x336699 as #996633.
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

std::string FontText(const json& f) {
  std::string s = f["name"].get<std::string>() + " " + Num(f["size"]) + " pt, " + ColourName(f["color"].get<int>());
  for (const auto& style : f["styles"]) s += ", " + style.get<std::string>();
  return s;
}

// A negative printerIndex means that the report follows the default printer. An index outside the
// list is shown with "?" as its name, so the array is never read out of range.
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

std::string BandLinks(const json& b) {
  std::vector<std::string> links;
  // Numbers are printed as they stand and null as "none". A master that is a string is taken out
  // with get in the code below, since dump would put quotes around it.
  const auto ref = [](const json& v) { return v.is_null() ? std::string("none") : v.dump(); };
  if (b.contains("master")) {
    // A band without a "master" member gets none of these three links; one that has it must also
    // carry headerBand and footerBand.
    links.push_back("master " + (b["master"].is_string() ? b["master"].get<std::string>() : ref(b["master"])));
    links.push_back("header " + ref(b["headerBand"]));
    links.push_back("footer " + ref(b["footerBand"]));
  }
  if (b.contains("parentBand")) links.push_back("parent " + ref(b["parentBand"]));
  std::string s;
  for (const auto& l : links) s += (s.empty() ? "" : ", ") + l;
  return s.empty() ? "-" : s;
}

// An item's members that its row shows, as read from the description. One
// is reused for every item: a tree per item takes kilobytes, its row a
// hundred bytes or so.
struct ItemMembers {
  // Each value is an index into values and also a bit number in present, so there can be at most
  // 32 fields. The order is free, because the look-up table in FieldNamed is sorted by its own
  // keys.
  enum Field {
    kAutoSize, kAutoWidth, kBarType, kCaption, kCenter, kCharWidth, kComputation, kData, kExpression, kFormat, kKind,
    kName, kNumber, kShape, kStretch, kText, kFill, kVerticalAlignment,
    kLeft, kTop, kWidth, kHeight,  // of "size"
    kPenStyle, kPenWidth, kPenColor,  // of "pen"
    kFieldCount
  };
  // Slots keep the values of earlier items after Clear; only the bits in present tell whether a
  // slot belongs to the current item, so read them through Has or operator[].
  json values[kFieldCount];
  std::uint32_t present = 0;  // a bit per field read for this item
  std::vector<std::string> lines;
  // How many entries of lines belong to the current item. Entries beyond it are left over from an
  // item with more lines and are kept for their storage.
  std::size_t lineCount = 0;

  void Clear() {
    present = 0;
    lineCount = 0;
  }
  bool Has(Field f) const { return (present >> f) & 1u; }
  const json& operator[](Field f) const {
    // Static because a reference to it is returned. It is a null value, so Num turns it into a
    // dash, while get for a string, a bool or a number throws on it.
    static const json absent;
    return Has(f) ? values[f] : absent;
  }
  // Texts are assigned in place, so their storage is reused from item to item.
  template <class V>
  void Set(Field f, V&& v) {
    present |= 1u << f;
    if constexpr (std::is_same_v<std::decay_t<V>, std::string>) {
      // The pointer is null when the slot does not hold a string yet, as on first use; the general
      // assignment below then creates one.
      if (auto* s = values[f].template get_ptr<std::string*>()) {
        *s = v;
        return;
      }
    }
    values[f] = std::forward<V>(v);
  }
  void AddLine(const std::string& line) {
    // The vector grows only when an item has more lines than any before it; otherwise an old
    // string is overwritten.
    if (lineCount == lines.size()) lines.emplace_back();
    lines[lineCount++] = line;
  }
};

// The field a member's key names: members of the item itself, and of its "size" and "pen".
std::optional<ItemMembers::Field> FieldNamed(std::string_view object, std::string_view key) {
  using F = ItemMembers;
  struct Named {
    std::string_view object, key;
    ItemMembers::Field field;
  };
  // Must stay sorted by object and then key, because the look-up is a binary search; an entry out
  // of place might not be found, and its column would then lack the value. The empty object name
  // stands for the item itself and sorts before "pen" and "size".
  static constexpr Named kFields[] = {
      {"", "autoSize", F::kAutoSize}, {"", "autoWidth", F::kAutoWidth}, {"", "barType", F::kBarType},
      {"", "caption", F::kCaption},   {"", "center", F::kCenter},       {"", "charWidth", F::kCharWidth},
      {"", "computation", F::kComputation},
      {"", "data", F::kData},         {"", "expression", F::kExpression}, {"", "fill", F::kFill},
      {"", "format", F::kFormat},
      {"", "kind", F::kKind},         {"", "name", F::kName},           {"", "number", F::kNumber},
      {"", "shape", F::kShape},       {"", "stretch", F::kStretch},     {"", "text", F::kText},
      {"", "verticalAlignment", F::kVerticalAlignment},
      {"pen", "color", F::kPenColor}, {"pen", "style", F::kPenStyle},   {"pen", "width", F::kPenWidth},
      {"size", "height", F::kHeight}, {"size", "left", F::kLeft},       {"size", "top", F::kTop},
      {"size", "width", F::kWidth},
  };
  const auto less = [](const Named& n, std::pair<std::string_view, std::string_view> k) {
    return std::pair(n.object, n.key) < k;
  };
  const auto* found = std::lower_bound(std::begin(kFields), std::end(kFields), std::pair(object, key), less);
  // lower_bound gives the first entry not less than the key, which may be a different one or the
  // end, so both parts are compared. Keys with no entry are normal: the reader drops those
  // members.
  if (found == std::end(kFields) || found->object != object || found->key != key) return std::nullopt;
  return found->field;
}

// A text's place in its field's height, when it is not the top.
std::string VerticalText(const ItemMembers& item) {
  // The member is absent for a text at the top, so nothing is added then. Any value other than
  // "center" is shown as the bottom.
  if (!item.Has(ItemMembers::kVerticalAlignment)) return {};
  return item[ItemMembers::kVerticalAlignment].get<std::string>() == "center" ? ", vertically centred"
                                                                              : ", at the bottom";
}

// Builds the Value column by kind. Apart from the fill and the vertical alignment, a kind's texts,
// flags and colours are read without asking Has, so the description must carry them: get throws on
// the null that stands for a missing member. Unknown kinds, or none, give a dash.
std::string ItemDetail(const ItemMembers& item) {
  using F = ItemMembers;
  const std::string kind = item.Has(F::kKind) ? item[F::kKind].get<std::string>() : "";
  if (kind == "text") return "caption \"" + item[F::kCaption].get<std::string>() + "\"" + VerticalText(item);
  if (kind == "system data") {
    std::string s = item[F::kData].get<std::string>();
    // With the text "Page " and the data "number" this shows "Page " + number, with the quotes
    // only around the fixed text.
    if (!item[F::kText].get<std::string>().empty()) s = "\"" + item[F::kText].get<std::string>() + "\" + " + s;
    return s + VerticalText(item);
  }
  if (kind == "constant") return item[F::kExpression].get<std::string>() + VerticalText(item);
  if (kind == "computed") return item[F::kComputation].get<std::string>() + VerticalText(item);
  if (kind == "shape") {
    std::string s = item[F::kShape].get<std::string>() + ", pen " + item[F::kPenStyle].get<std::string>() + " " +
                    Num(item[F::kPenWidth]) + " " + ColourName(item[F::kPenColor].get<int>());
    if (item.Has(F::kFill)) s += ", fill " + ColourName(item[F::kFill].get<int>());
    return s;
  }
  if (kind == "barcode") {
    std::string s = item[F::kBarType].get<std::string>();
    if (item[F::kAutoWidth].get<bool>()) s += ", auto width " + Num(item[F::kCharWidth]) + " per character";
    return s;
  }
  if (kind == "image") {
    std::string s;
    const std::pair<F::Field, const char*> flags[] = {{F::kCenter, "center"}, {F::kStretch, "stretch"},
                                                      {F::kAutoSize, "autoSize"}};
    for (const auto& [field, flag] : flags) {
      if (item[field].get<bool>()) s += (s.empty() ? "" : ", ") + std::string(flag);
    }
    return s.empty() ? "-" : s;
  }
  return "-";
}

// ItemRow returns its cells in exactly this order, so a column added or moved here needs the same
// change there.
const std::vector<std::string> kItemColumns = {"#",     "Name",   "Kind",   "Left",  "Top",
                                               "Width", "Height", "Format", "Value", "Lines"};

std::vector<std::string> ItemRow(const ItemMembers& item) {
  using F = ItemMembers;
  std::string lines;
  // Runs to lineCount and not to the size of the vector, which may still hold lines of an earlier
  // item. Lines "A" and "B" become "A | B".
  for (std::size_t i = 0; i < item.lineCount; ++i) lines += (lines.empty() ? "" : " | ") + item.lines[i];
  return {Num(item[F::kNumber]),
          item[F::kName].get<std::string>(),
          item.Has(F::kKind) ? item[F::kKind].get<std::string>() : "?",
          Num(item[F::kLeft]),
          Num(item[F::kTop]),
          Num(item[F::kWidth]),
          Num(item[F::kHeight]),
          item.Has(F::kFormat) ? "\"" + item[F::kFormat].get<std::string>() + "\"" : "-",
          ItemDetail(item),
          lines.empty() ? "-" : lines};
}

// The description as a tree without its items, and each band's items as the
// rows of its table, made as the items are read.
struct Description {
  json report;
  // Empty for a band without items, so that the position still matches that of the band in the
  // report.
  std::vector<std::optional<Table>> items;  // by band, in the bands' order
};

// Takes the parser's events and sends them two ways. Outside the items, values and containers are
// added to the tree in d_.report; inside an item, the members of interest go to item_, which
// becomes a table row when the item closes. depth_, the number of containers open, and the keys
// seen on the way down decide which way applies. A callback that returns false stops the parse.
class DescriptionReader : public nlohmann::json_sax<json> {
 public:
  explicit DescriptionReader(Description& d) : d_(d) {}

  bool null() override { return Scalar(nullptr); }
  bool boolean(bool v) override { return Scalar(v); }
  bool number_integer(number_integer_t v) override { return Scalar(v); }
  bool number_unsigned(number_unsigned_t v) override { return Scalar(v); }
  bool number_float(number_float_t v, const string_t&) override { return Scalar(v); }
  bool string(string_t& v) override { return Scalar(v); }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override { return Open(json::value_t::object); }
  bool start_array(std::size_t) override { return Open(json::value_t::array); }
  bool key(string_t& k) override {
    // A key stays in its slot while the containers under it are read, so a nested value can still
    // see the names above it.
    if (keys_.size() <= depth_) keys_.resize(depth_ + 1);
    keys_[depth_] = k;
    // Set anew by each top-level key, so it holds for everything below "bands" and turns off at
    // the next member.
    if (depth_ == 1) inBands_ = k == "bands";
    // Only a key of a band itself counts here. An "items" key deeper down or under another
    // top-level member does not start the item path.
    if (depth_ == kItem - 1) inItems_ = inBands_ && k == "items";
    return true;
  }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // Depths: 0 the report, 1 a top-level member (the bands), 2 a band, 3 its
  // items, 4 an item, 5 the item's members, 6 their members.
  static constexpr std::size_t kItem = 4;

  // Within the items of a band, the items array itself excluded.
  bool InItems() const { return depth_ >= kItem && inItems_; }
  // The item object opens while depth_ is 4, and its members arrive at 5 or more, hence the strict
  // comparison.
  bool InItem() const { return depth_ > kItem && InItems(); }

  template <class V>
  bool Scalar(V&& v) {
    if (InItem()) {
      ItemValue(std::forward<V>(v));
    } else {
      Add(json(std::forward<V>(v)));
    }
    return true;
  }

  template <class V>
  void ItemValue(V&& v) {
    // At depth 5 the value is a direct member of the item. At depth 6 it sits in a container such
    // as "size": with keys_[5] "size" and keys_[6] "left" it goes to kLeft. Anything deeper is
    // ignored.
    if (depth_ == kItem + 1) {
      if (const auto f = FieldNamed("", keys_[kItem + 1])) item_.Set(*f, std::forward<V>(v));
    } else if (depth_ == kItem + 2) {
      const std::string& member = keys_[kItem + 1];
      // The elements of "lines" have no keys of their own, so they are recognised by the array's
      // name and added in order; values that are not strings are skipped.
      if (member == "lines") {
        if constexpr (std::is_same_v<std::decay_t<V>, std::string>) item_.AddLine(v);
      } else if (const auto f = FieldNamed(member, keys_[kItem + 2])) {
        item_.Set(*f, std::forward<V>(v));
      }
    }
  }

  // The items array itself still goes into the tree, since depth_ is 3 when it opens, but the
  // objects in it do not. Containers within the items only raise the depth and are not put on
  // stack_, which Close has to mirror.
  bool Open(json::value_t type) {
    if (InItems()) {
      // A new item begins, so the previous one's fields must be hidden or they would show in this
      // row.
      if (depth_ == kItem) item_.Clear();
      ++depth_;
      return true;
    }
    stack_.push_back(Add(json(type)));
    ++depth_;
    return true;
  }

  bool Close() {
    // Lowered first, so that the tests below see the same depth that Open saw for this container.
    --depth_;
    if (InItems()) {
      // Depth 4 again means that a whole item has ended, not its "size" or "lines". The table is
      // made with the first item, so a band without items has none.
      if (depth_ == kItem) {
        if (!items_) items_.emplace(kItemColumns);
        items_->Add(ItemRow(item_));
      }
      return true;
    }
    stack_.pop_back();
    // Depth 2 under "bands" means that a band has just closed. One entry is added for each, with
    // or without a table.
    if (depth_ == 2 && inBands_) {
      if (items_) items_->Trim();
      d_.items.push_back(std::move(items_));
      // A moved-from optional still counts as filled, so without this a following band with no
      // items would be given a table.
      items_.reset();
    }
    return true;
  }

  // A value into the tree: the root, an element of the open array or the
  // member of the open object its key names.
  json* Add(json v) {
    if (stack_.empty()) {
      d_.report = std::move(v);
      return &d_.report;
    }
    // The pointers on stack_ stay valid because an array grows only when its previous element has
    // been closed and popped, so no open container is moved.
    json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(v));
      return &parent.back();
    }
    // depth_ is still that of the open parent here, since Open raises it only after adding, so the
    // slot holds the key just read. A repeated key replaces the earlier value.
    return &(parent[keys_[depth_]] = std::move(v));
  }

  Description& d_;
  std::size_t depth_ = 0;
  std::vector<std::string> keys_;  // the key of the member open at each depth
  bool inBands_ = false;           // keys_[1] is "bands"
  bool inItems_ = false;           // and keys_[3] is "items"
  std::vector<json*> stack_;       // the open containers of the tree
  // Shared by all items in turn; cleared when one opens and read when it closes.
  ItemMembers item_;
  std::optional<Table> items_;     // the rows of the band being read
};

void PrintReport(const std::string& file, const Description& description, std::ostream& out) {
  // The tree is const, so operator[] requires the key to exist and does not add it. Members that
  // may be absent are therefore tested with contains or read with value and a default.
  const json& d = description.report;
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
  // Only the presence of columnOrder is tested, not its value.
  settings.Add({"Columns", Num(d["columns"]) + (d.contains("columnOrder") ? ", across" : "")});
  if (d.contains("decimal")) settings.Add({"Decimal", "'" + d["decimal"].get<std::string>() + "'"});
  settings.Add({"Font", FontText(d["font"])});
  settings.Add({"Printer", PrinterText(d)});
  settings.Print(out, "");

  const auto& bands = d["bands"];
  out << "\nBands (" << bands.size() << ")\n";
  if (bands.empty()) return;
  Table bandTable({"#", "Name", "Type", "Height", "Breaks", "Links", "Font"});
  for (const auto& b : bands) {
    // Flags are joined with commas, so a band that forces a page and stays with the next one shows
    // "page, with next".
    std::string breaks;
    if (b["forceNewPage"].get<bool>()) breaks += "page";
    if (b["forceNewColumn"].get<bool>()) breaks += std::string(breaks.empty() ? "" : ", ") + "column";
    if (b["alignToBottom"].get<bool>()) breaks += std::string(breaks.empty() ? "" : ", ") + "at bottom";
    if (b.value("keepWithNext", false)) breaks += std::string(breaks.empty() ? "" : ", ") + "with next";
    if (b.value("repeatOnNewPage", false)) breaks += std::string(breaks.empty() ? "" : ", ") + "repeated";
    bandTable.Add({Num(b["number"]), b["name"].get<std::string>(), b["type"].get<std::string>(), Num(b["height"]),
                   breaks.empty() ? "-" : breaks, BandLinks(b),
                   b["ownFont"].get<bool>() ? FontText(b["font"]) : "(report's)"});
  }
  bandTable.Print(out, "  ");
  // Tables and bands are paired by position, as the reader added one entry for each band; the
  // second bound keeps the loop inside the shorter list.
  for (std::size_t i = 0; i < bands.size() && i < description.items.size(); ++i) {
    if (!description.items[i]) continue;
    out << "\nItems of band " << Num(bands[i]["number"]) << " " << bands[i]["name"].get<std::string>() << "\n";
    description.items[i]->Print(out, "  ");
  }
}

// Opens the definition, fetches its description and either prints that text as it is or parses it
// into tables. The result goes to standard output, while messages go to standard error, so --json
// output can be piped on.
int Inspect(const std::string& file, const std::string& title, bool asJson) {
  if (!OpenDefinition(file, title)) return kBadInput;
  std::string text = Describe();
  if (text.empty()) return kDoneWithErrors;
  if (asJson) {
    std::cout << text << "\n";
  } else {
    Description description;
    DescriptionReader reader(description);
    if (!json::sax_parse(text, &reader)) {
      std::fprintf(stderr, "virelo: the library's description of the report is not JSON\n");
      return kDoneWithErrors;
    }
    // The text is no longer needed once parsed; swapping it with an empty string releases its
    // memory before the tables are printed, which clear would not do.
    std::string().swap(text);
    PrintReport(file, description, std::cout);
  }
  // Any message from the library counts, notices included, so the output may be complete and the
  // status still kDoneWithErrors.
  return MessageCount() > 0 ? kDoneWithErrors : kDone;
}

}  // namespace

Command AddInspect(CLI::App& app) {
  struct Options {
    std::string file, title;
    bool asJson = false;
  };
  // Parsing and the run come after this function has returned. The options are bound to members of
  // this object, and the returned closure shares its ownership, so the Command must be kept until
  // both are done.
  auto o = std::make_shared<Options>();
  auto* sub = app.add_subcommand("inspect", "Show a definition's settings, bands and items");
  sub->add_option("definition", o->file, "Definition file")->required();
  sub->add_option("--title", o->title, "Title, as a host would pass it");
  sub->add_flag("--json", o->asJson, "Print the description as JSON");
  return {sub, [o] { return Inspect(o->file, o->title, o->asJson); }};
}

}  // namespace virelo::cli
