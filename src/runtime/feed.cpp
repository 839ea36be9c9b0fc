// Answers to the engine's requests for data during a generation pass.
#include "platform/messages.h"
#include "runtime/RepDef.h"
#include "texts/texts.h"

namespace virelo::runtime {

using namespace virelo::engine;

std::int32_t TQRep::SigBandaDetalle(std::int32_t band) const {
  for (std::int64_t i = std::int64_t{band} + 1; i < static_cast<std::int64_t>(BandCount()); ++i) {
    if (i >= 0 && Band(static_cast<std::size_t>(i))->BandType() == TQRBandType::rbDetail) {
      return static_cast<std::int32_t>(i);
    }
  }
  return -1;
}

void TQRep::RepAntImp(TQuickRep&, bool&) {
  RevobineDatos();
  // A pass the engine starts by itself (printing from the preview) shows the
  // same records as the pass before it.
  currentDetailBand_ = SigBandaDetalle(-1);
}

void TQRep::RepNecDatos(TComponent&, bool& moreData) {
  const std::int32_t detail = SigBandaDetalle(-1);
  if (detail >= 0) {
    ExtraeRegistro(*Band(detail), currentDetailBand_);
  } else if (reading_ >= used_) {
    reading_ = used_ + 1;
  }
  moreData = recordBand_ == currentDetailBand_ && reading_ <= used_ && detail >= 0;
  if (!moreData) currentDetailBand_ = SigBandaDetalle(currentDetailBand_);
}

void TQRep::SubDetNecDatos(TComponent& sender, bool& moreData) {
  std::int32_t n = -1;
  for (std::size_t i = 0; i < BandCount(); ++i) {
    if (Band(i) == &sender) n = static_cast<std::int32_t>(i % 256);
  }
  auto* band = dynamic_cast<TQRCustomBand*>(&sender);
  if (!band || n < 0) {
    moreData = false;
    return;
  }
  ExtraeRegistro(*band, n);
  moreData = recordBand_ == n && reading_ <= used_;
}

TQRep::SinLeer TQRep::RegistrosSinLeer() const {
  SinLeer unread;
  if (reading_ >= used_) return unread;
  // Reading stops only at a record's start, so walking the records finds it.
  std::int32_t number = 0;
  for (std::int32_t at = 0; at < used_;) {
    ++number;
    if (at == reading_) {
      unread.band = block_[at];
      unread.record = number;
    }
    if (at >= reading_) ++unread.count;
    std::int32_t next = at + 2;
    for (std::uint8_t n = block_[at + 1]; n > 0; --n) next += 3 + ((block_[next + 1] << 8) | block_[next + 2]);
    at = next;
  }
  return unread;
}

void TQRep::RepDespImp(TQuickRep&) {
  // The order rules stay as they are; what they leave out is never lost in silence.
  if (const SinLeer unread = RegistrosSinLeer(); unread.count > 0) {
    platform::ShowMessage(texts::UnprintedRecords(unread.count, unread.band, unread.record));
  }
}

TQRSubDetail::NeedDataEvent TQRep::SubDetailNeedDataHandler() {
  return [this](TComponent& sender, bool& moreData) { SubDetNecDatos(sender, moreData); };
}

}  // namespace virelo::runtime
