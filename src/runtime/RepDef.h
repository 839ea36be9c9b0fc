// The library's report: an engine report that also answers for bands and
// items by number, keeps the host's values and feeds them to the engine.
//
// ITEM DATA STORE
// Values for the items of detail and sub-detail bands are packed into
// records in one memory block, written and read strictly in order. The block
// holds the closed records back to back from offset 0, with no header:
//
//   Record
//   OFFSET  SIZE  DESCRIPTION
//        0     1  band number (unsigned)
//        1     1  number of value entries n, 1..255
//        2     *  the n value entries, back to back
//
//   Value entry
//   OFFSET  SIZE  DESCRIPTION
//        0     1  item number (unsigned); strictly increasing within a record
//        1     2  value length L, unsigned, most significant byte first
//        3     L  the value's bytes as the host passed them, no terminator
//
// Example: the value "AB" for item 0 and an empty value for item 3 of band 2,
// closed as one record, are the ten bytes
//
//   02 02  00 00 02 41 42  03 00 00
//   band n  item len  A  B  item len
//
// The record being assembled lies right behind the closed ones: its entries
// start at used + 2 and its header is written when it is closed. Bytes from
// used + 2 + pending on carry no meaning. The block grows in 8192-byte steps.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "engine/report.h"
#include "platform/block.h"

namespace virelo::runtime {

// Length of a null-terminated text; 0 for a null pointer.
inline std::uint32_t LongitudTexto(const char* text) {
  return text ? static_cast<std::uint32_t>(std::strlen(text)) : 0;
}

class TQRep : public engine::TQuickRep {
 public:
  TQRep();
  ~TQRep() override;

  // ---- band and item directory (band numbers are positions in the band list)
  // Both are on the path of every stored value, so they are inline.
  bool ItemExiste(std::int32_t band, std::int32_t item) const {
    if (band < 0 || static_cast<std::size_t>(band) >= BandCount()) return false;
    return item >= 0 && static_cast<std::size_t>(item) < Band(static_cast<std::size_t>(band))->ControlCount();
  }
  // True for detail and sub-detail bands; any other band's item takes the value at once.
  bool EsDetalle(std::int32_t band, std::int32_t item, const char* value) {
    const engine::TQRCustomBand& b = *Band(static_cast<std::size_t>(band));
    if (b.BandType() == engine::TQRBandType::rbDetail || b.BandType() == engine::TQRBandType::rbSubDetail) return true;
    FijarValor(*b.Control(static_cast<std::size_t>(item)), value);
    return false;
  }
  std::int32_t IndiceBanda(std::string_view name) const;
  std::int32_t NumeroItems(std::int32_t band) const;
  std::int32_t IndiceItem(std::int32_t band, const char* name) const;
  // Buffers of at least 256 bytes; untouched when the result is -1.
  std::int32_t InfoItem(std::int32_t band, std::int32_t item, char* name, char* format) const;
  // Gives a field a value; copies what it keeps.
  void FijarValor(engine::TComponent& field, const char* value);

  // The items of a band: its fields in declaration order.
  engine::TQRPrintable* Item(std::int32_t band, std::int32_t item) const;

  // ---- print-time feed
  // The next detail band after a band number, or -1.
  std::int32_t SigBandaDetalle(std::int32_t band) const;
  void RepNecDatos(engine::TComponent& sender, bool& moreData);
  void RepAntImp(engine::TQuickRep& sender, bool& printReport);
  void SubDetNecDatos(engine::TComponent& sender, bool& moreData);
  // SubDetNecDatos bound to this report, for the sub-detail bands it creates.
  engine::TQRSubDetail::NeedDataEvent SubDetailNeedDataHandler();
  // After the pass: records it did not reach are named in one message.
  void RepDespImp(engine::TQuickRep& sender);

  // The closed records a pass left unread: how many, and the band and number
  // (from 1, in the order stored) of the first.
  struct SinLeer {
    std::int32_t count = 0;
    std::int32_t band = -1;
    std::int32_t record = 0;
  };
  SinLeer RegistrosSinLeer() const;

  // ---- item data store
  static constexpr std::int32_t kStep = 8192;
  static constexpr std::int32_t kMaxValue = 65535;  // what the 16-bit length carries
  void RevobineDatos();
  void InicieDatos();
  void LibereDatos();
  void NuevoRegistro();
  void ExpandaDatos(std::int32_t bytes);
  void AlmaceneItem(std::int32_t band, std::int32_t item, const char* value);
  void ExtraeRegistro(engine::TQRCustomBand& band, std::int32_t bandNumber);
  // Gives back everything beyond one step and forgets every record.
  void VacieDatos();

  // Band number of the detail band whose records the report's need-data
  // handler accepts; -1 for none.
  std::int32_t CurrentDetailBand() const { return currentDetailBand_; }
  void SetCurrentDetailBand(std::int32_t band) { currentDetailBand_ = band; }

  // Store state, for inspection.
  std::int32_t Capacity() const { return capacity_; }
  std::int32_t UsedLength() const { return used_; }
  std::int32_t ReadingPosition() const { return reading_; }
  std::int32_t PendingLength() const { return pending_; }
  const unsigned char* Block() const { return block_; }

 private:
  // Whole steps until the block holds the given length; out of AlmaceneItem's way.
  void ExpandaHasta(std::int64_t needed);
  // Whether a value for the item goes to the store (a detail or sub-detail
  // band's item that the record format can carry); any other item takes the
  // value at once or is refused with a message. Learns the band's items.
  bool IsStoredItem(std::int32_t band, std::int32_t item, const char* value);

  // Fields in the order of the record format's needs; all zero in a new report.
  std::int32_t capacity_ = 0;
  std::int32_t used_ = 0;
  std::int32_t reading_ = 0;
  std::uint8_t recordBand_ = 0;
  std::uint8_t lastItem_ = 0;
  std::uint8_t itemCount_ = 0;
  std::int32_t pending_ = 0;
  unsigned char* block_ = nullptr;  // memory_'s data, kept at hand for the hot paths
  platform::GrowableBlock memory_;
  std::int32_t currentDetailBand_ = 0;
  // Allocated once, reused for every value read.
  std::unique_ptr<char[]> workingCopy_;
  // The items of each detail band learnt by IsStoredItem (0 for any other
  // band), good while the shape generation is the one seen.
  static constexpr std::uint32_t kKnownBands = 256;
  std::uint32_t shapeSeen_ = 0;
  std::array<std::uint16_t, kKnownBands> detailItems_{};
};

}  // namespace virelo::runtime
