// The item data store; the record format is documented in RepDef.h.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "engine/computed.h"
#include "engine/graphic_fields.h"
#include "engine/labels.h"
#include "platform/messages.h"
#include "runtime/RepDef.h"
#include "texts/texts.h"

namespace virelo::runtime {

void TQRep::RevobineDatos() {
  reading_ = 0;
  recordBand_ = 0;
  lastItem_ = 0;
  itemCount_ = 0;
  pending_ = 0;
}

void TQRep::InicieDatos() {
  RevobineDatos();
  block_ = nullptr;
  capacity_ = 0;
  used_ = 0;
}

void TQRep::LibereDatos() {
  memory_.Release();
  InicieDatos();
}

void TQRep::NuevoRegistro() {
  const std::uint8_t count = itemCount_;
  itemCount_ = 0;
  if (pending_ > 0) {
    unsigned char* header = block_ + used_;
    const std::uint8_t band = recordBand_;
    used_ += pending_ + 2;
    pending_ = 0;
    // The header's bytes after the fields, as in AlmaceneItem.
    header[0] = band;
    header[1] = count;
  }
}

void TQRep::ExpandaDatos(std::int32_t bytes) {
  // On failure nothing changes: the block, its capacity and its records stay.
  memory_.Resize(static_cast<std::size_t>(capacity_) + static_cast<std::size_t>(bytes));
  block_ = memory_.Data();
  capacity_ += bytes;
}

void TQRep::VacieDatos() {
  RevobineDatos();
  if (block_ && capacity_ > kStep) {
    memory_.Shrink(kStep);
    block_ = memory_.Data();
    capacity_ = kStep;
  }
  used_ = 0;
}

void TQRep::ExpandaHasta(std::int64_t needed) {
  const std::int64_t grow = (needed - capacity_ + kStep - 1) / kStep * kStep;
  if (capacity_ + grow > INT32_MAX) throw std::bad_alloc();
  ExpandaDatos(static_cast<std::int32_t>(grow));
}

namespace {

// The refusals are kept out of AlmaceneItem, which runs once per value: their
// texts would give it a large frame and spills on every call.
[[gnu::cold, gnu::noinline]] void SayNoSuchItem(std::int32_t band, std::int32_t item) {
  platform::ShowMessage(texts::NoSuchItem(band, item));
}
[[gnu::cold, gnu::noinline]] void SayDetailNumberTooLarge(std::int32_t band, std::int32_t item) {
  platform::ShowMessage(texts::DetailNumberTooLarge(band, item));
}
[[gnu::cold, gnu::noinline]] void SayValueTooLong(std::uint32_t length, std::int32_t band, std::int32_t item) {
  platform::ShowMessage(texts::ValueTooLong(length, TQRep::kMaxValue, band, item));
}
[[gnu::cold, gnu::noinline]] void SayComputedItem(std::int32_t band, std::int32_t item) {
  platform::ShowMessage(texts::ComputedItem(band, item));
}
[[gnu::cold, gnu::noinline]] void SayRecordTooLong(std::int32_t band, std::int32_t item) {
  platform::ShowMessage(texts::RecordTooLong(band, item));
}

}  // namespace

bool TQRep::IsStoredItem(std::int32_t band, std::int32_t item, const char* value) {
  if (!ItemExiste(band, item)) [[unlikely]] {
    SayNoSuchItem(band, item);
    return false;
  }
  const engine::TQRCustomBand& b = *Band(static_cast<std::size_t>(band));
  if (dynamic_cast<const engine::TQRComputed*>(b.Control(static_cast<std::size_t>(item)))) [[unlikely]] {
    SayComputedItem(band, item);
    return false;
  }
  if (!EsDetalle(band, item, value)) return false;

  // The record format has one byte for band and item numbers and for the
  // entry count, and two for a length: what they cannot carry is refused
  // rather than stored where it would print in the wrong place. Neither
  // number is negative here, so one test takes both.
  if ((static_cast<std::uint32_t>(band) | static_cast<std::uint32_t>(item)) > 255) [[unlikely]] {
    SayDetailNumberTooLarge(band, item);
    return false;
  }
  if (shapeSeen_ != engine::g_shapeGeneration) {
    detailItems_.fill(0);
    shapeSeen_ = engine::g_shapeGeneration;
  }
  // Items from the first computed one on take this way each time, to be refused.
  std::size_t items = b.ControlCount();
  for (std::size_t i = 0; i < items; ++i) {
    if (dynamic_cast<const engine::TQRComputed*>(b.Control(i))) items = i;
  }
  detailItems_[static_cast<std::size_t>(band)] = static_cast<std::uint16_t>(items < 256 ? items : 256);
  return true;
}

void TQRep::AlmaceneItem(std::int32_t band, std::int32_t item, const char* value) {
  // A band and item already seen to take stored values, while no band or
  // field has changed since: what every value after a record's first is.
  const bool known = static_cast<std::uint32_t>(band) < kKnownBands && shapeSeen_ == engine::g_shapeGeneration &&
                     static_cast<std::uint32_t>(item) < detailItems_[static_cast<std::size_t>(band)];
  if (!known && !IsStoredItem(band, item, value)) return;
  const std::uint32_t length = LongitudTexto(value);
  if (length > static_cast<std::uint32_t>(kMaxValue)) [[unlikely]] {
    SayValueTooLong(length, band, item);
    return;
  }

  if (pending_ > 0 && (recordBand_ != band || item <= lastItem_)) NuevoRegistro();
  if (pending_ > 0 && itemCount_ == 255) [[unlikely]] {
    SayRecordTooLong(band, item);
    return;
  }
  if (pending_ == 0) itemCount_ = 0;

  const std::int64_t needed = std::int64_t{used_} + pending_ + length + 6;
  if (needed > capacity_) [[unlikely]] ExpandaHasta(needed);

  unsigned char* entry = block_ + used_ + pending_ + 2;
  pending_ += static_cast<std::int32_t>(length) + 3;
  ++itemCount_;
  recordBand_ = static_cast<std::uint8_t>(band);
  lastItem_ = static_cast<std::uint8_t>(item);

  // Fields first: a byte store may alias them and would have them read
  // again. The copy last, so nothing has to be kept across it.
  entry[0] = static_cast<unsigned char>(item);
  entry[1] = static_cast<unsigned char>(length >> 8);
  entry[2] = static_cast<unsigned char>(length & 0xFF);
  entry[3 + length] = 0;  // behind the entry; the next entry or header overwrites it
  if (length > 0) std::memcpy(entry + 3, value, length);
}

void TQRep::ExtraeRegistro(engine::TQRCustomBand& band, std::int32_t bandNumber) {
  if (reading_ >= used_) {
    reading_ = used_ + 1;
    return;
  }
  recordBand_ = block_[reading_];
  if (recordBand_ != bandNumber) return;
  itemCount_ = block_[reading_ + 1];
  reading_ += 2;
  if (!workingCopy_) workingCopy_ = std::make_unique<char[]>(kMaxValue + 1);

  int used = 0;
  for (std::size_t i = 0; i < band.ControlCount(); ++i) {
    engine::TControl& field = *band.Control(i);
    if (used < itemCount_ && block_[reading_] == i) {
      const std::int32_t length = (block_[reading_ + 1] << 8) | block_[reading_ + 2];
      reading_ += 3;
      std::memcpy(workingCopy_.get(), block_ + reading_, length);
      workingCopy_[length] = '\0';
      FijarValor(field, workingCopy_.get());
      reading_ += length;
      ++used;
    } else if (dynamic_cast<engine::TQRLabel*>(&field) || dynamic_cast<engine::TBarCode*>(&field) ||
               dynamic_cast<engine::TQRImage*>(&field)) {
      FijarValor(field, nullptr);
    }
  }
  // Entries no item took are passed over, so reading always lands on the next record.
  for (; used < itemCount_; ++used) {
    reading_ += 3 + ((block_[reading_ + 1] << 8) | block_[reading_ + 2]);
  }
}

}  // namespace virelo::runtime
