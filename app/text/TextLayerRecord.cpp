#include "app/text/TextLayerRecord.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "app/text/DTFillSource.h"
#include "app/text/TextAttributes.h"
#include "platform/os/endian.h"
#include "platform/os/memory.h"
#include "rip/MemoryBlocks.h"

namespace text_layer_record_detail {

namespace bp = bw::platform;

// A cursor over the record's bytes: every read is checked against the end.
struct RecordCursor {
  const uint8_t* at;
  size_t left;

  bool Take(size_t n, const uint8_t** out) {
    if (n > left) return false;
    *out = at;
    at += n;
    left -= n;
    return true;
  }
  bool Int16(int16_t* out) {
    const uint8_t* p = nullptr;
    if (!Take(2, &p)) return false;
    *out = int16_t(bp::LoadBE16(p));
    return true;
  }
  bool Float(float* out) {
    const uint8_t* p = nullptr;
    if (!Take(4, &p)) return false;
    *out = bp::LoadBEFloat(p);
    return true;
  }
};

// Inside the range of the text tool's 16.16 settings.
bool within_settings(float v) {
  return std::isfinite(v) && std::fabs(v) < kTextRecordMostValue;
}

// A solid fill's colour; a block fill gives its first pixel, or black.
bool read_fill_colour(RecordCursor* c, uint32_t* colour) {
  DTFillSource fill;
  fill_source_init(&fill);
  if (!fill_source_read(&fill, &c->at, &c->left)) return false;
  if (fill_source_is_colour(fill)) {
    *colour = fill.colour;
  } else {
    *colour =
        fill.pixels != nullptr && fill_source_pixel_count(fill.block) > 0 ? fill.pixels[0] : 0u;
  }
  return true;
}

void write_fill_colour(uint32_t colour, uint8_t** cursor) {
  DTFillSource fill;
  fill_source_init(&fill);
  fill.colour = colour;
  fill_source_write(fill, cursor);
}

bp::Handle new_record_block(size_t size) {
  bp::Handle h = bp::NewHandleClear(bp::Size(size));
  if (h == nullptr && release_spare_memory()) h = bp::NewHandleClear(bp::Size(size));
  return h;
}

}  // namespace text_layer_record_detail

bool text_to_decomposed_utf8(const TVXStringUTF8& text, size_t limit, std::string* out) {
  out->clear();
  const icu::UnicodeString source = icu::UnicodeString::fromUTF8(text.UTF8String());
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status) || nfd == nullptr) return false;
  const icu::UnicodeString decomposed = nfd->normalize(source, status);
  if (U_FAILURE(status)) return false;
  std::string bytes;
  decomposed.toUTF8String(bytes);
  if (bytes.size() + 1 > limit) return false;
  *out = std::move(bytes);
  return true;
}

bw::platform::Handle TextAttributes::Write() const {
  using namespace text_layer_record_detail;
  std::string text_bytes;
  std::string name_bytes;
  if (!text_to_decomposed_utf8(laidOutText, kTextRecordTextBuffer, &text_bytes)) text_bytes.clear();
  TVXStringUTF8 name;
  GetFontName(&name);
  if (!text_to_decomposed_utf8(name, kTextRecordNameBuffer, &name_bytes)) name_bytes.clear();
  const size_t t = text_bytes.size();
  const size_t f = name_bytes.size();
  const size_t curve = baseline.StoredSize();
  const size_t total = kTextRecordFixedBytes + t + f + curve;
  bp::Handle h = new_record_block(total);
  if (h == nullptr) return nullptr;
  auto* base = reinterpret_cast<uint8_t*>(*h);
  // The length field is 16 bits; readers do not rely on it, but a long
  // curve must not make it wrap to a small value.
  bp::StoreBE16(base + 0, uint16_t(kTextRecordVersion));
  bp::StoreBE16(base + 2, uint16_t(std::min<size_t>(total, 0xFFFF)));
  bp::StoreBE16(base + 4, uint16_t(t));
  bp::StoreBE16(base + 6, uint16_t(f));
  const float header_floats[9] = {pointSize, aspect,  angle, slant,        tracking,
                                  leading,   opacity, blur,  blurDirection};
  for (size_t i = 0; i < 9; ++i) bp::StoreBEFloat(base + 8 + 4 * i, header_floats[i]);
  const DTPoint start = baseline.StartPoint();
  bp::StoreBE16(base + 44, uint16_t(int16_t(int32_t(start.y))));
  bp::StoreBE16(base + 46, uint16_t(int16_t(int32_t(start.x))));
  bp::StoreBEFloat(base + 48, shadowOpacity);
  bp::StoreBEFloat(base + 52, shadowBlur);
  bp::StoreBEFloat(base + 56, shadowBlurDirection);
  bp::StoreBE16(base + 60, uint16_t(shadowOffset[0]));
  bp::StoreBE16(base + 62, uint16_t(shadowOffset[1]));
  base[64] = 0;
  base[65] = uint8_t((textVariant & 7) + 8 * (shadowVariant & 7) + 64 * (alignment & 3));
  base[68] = 0;
  base[69] = editShadowSet != 0 ? 1 : 0;
  base[70] = shadowState;
  base[71] = directionalBlur != 0 ? 1 : 0;
  base[72] = shadowDirectionalBlur != 0 ? 1 : 0;
  base[73] = auxFlag != 0 ? 1 : 0;
  base[74] = alignment;
  uint8_t* cursor = base + kTextRecordHeaderBytes;
  std::memcpy(cursor, text_bytes.data(), t);
  cursor += t;
  std::memcpy(cursor, name_bytes.data(), f);
  cursor += f;
  write_fill_colour(textColor, &cursor);
  write_fill_colour(shadowColor, &cursor);
  bp::StoreBE16(cursor, uint16_t(int16_t(curveStyle)));
  cursor += 2;
  baseline.Write(&cursor);
  bp::StoreBE16(cursor, uint16_t(compositeMethod));
  bp::StoreBE16(cursor + 2, uint16_t(shadowCompositeMethod));
  const DTPoint offset = GetShadowOffset();
  bp::StoreBEFloat(cursor + 4, offset.x);
  bp::StoreBEFloat(cursor + 8, offset.y);
  return h;
}

bool TextAttributes::Read(bw::platform::Handle h, bool nativeCurveFloats) {
  if (h == nullptr || *h == nullptr) return true;
  return ReadBytes(reinterpret_cast<const uint8_t*>(*h), size_t(bw::platform::GetHandleSize(h)),
                   nativeCurveFloats);
}

bool TextAttributes::ReadBytes(const uint8_t* bytes, size_t size, bool nativeCurveFloats) {
  using namespace text_layer_record_detail;
  if (bytes == nullptr) return true;
  // Every version's header runs to offset 68; versions 2 on to 76.
  if (size < kTextRecordV1TextOffset) return false;
  int16_t version = int16_t(bp::LoadBE16(bytes));
  const uint16_t t = bp::LoadBE16(bytes + 4);
  const uint16_t f = bp::LoadBE16(bytes + 6);
  if (t >= kTextRecordTextBuffer || f >= kTextRecordNameBuffer) return true;
  if (version < 2 || version > 10) version = 1;
  if (version >= 2 && size < kTextRecordHeaderBytes) return false;
  // Every float of the record is one of the text tool's 16.16 settings or
  // made from them: a value beyond them (or not a number) marks a damaged
  // record, which would otherwise overflow the layout's matrix and the
  // integer geometry made from it. The size is held to them in points.
  for (const size_t at : {12, 16, 20, 24, 28, 32, 36, 40, 48, 52, 56})
    if (!within_settings(bp::LoadBEFloat(bytes + at))) return false;
  const float size_value = bp::LoadBEFloat(bytes + 8);
  if (!within_settings(version >= 3 ? size_value : size_value / PointsToUnits())) return false;
  const uint8_t flags = bytes[64];
  const uint8_t packed = bytes[65];
  if (version == 1) {
    editShadowSet = (flags & 0x10) != 0 ? 1 : 0;
    auxFlag = (flags & 0x20) != 0 ? 1 : 0;
    SetDirectionalBlur((flags & 0x80) != 0);
    SetShadowState((flags & 0x08) != 0 ? 1 : 0);
    SetShadowDirectionalBlur((flags & 0x40) != 0);
    SetAlignment(uint8_t(packed >> 6));
  } else {
    editShadowSet = bytes[69] != 0 ? 1 : 0;
    SetShadowState(bytes[70]);
    SetDirectionalBlur(bytes[71] != 0);
    SetShadowDirectionalBlur(bytes[72] != 0);
    auxFlag = bytes[73] != 0 ? 1 : 0;
    SetAlignment(bytes[74]);
  }
  textVariant = uint8_t(packed & 7);
  shadowVariant = uint8_t((packed >> 3) & 7);
  RecordCursor c{bytes, size};
  const uint8_t* skipped = nullptr;
  c.Take(version == 1 ? kTextRecordV1TextOffset : kTextRecordHeaderBytes, &skipped);
  const uint8_t* text_at = nullptr;
  const uint8_t* name_at = nullptr;
  if (!c.Take(t, &text_at) || !c.Take(f, &name_at)) return false;
  // Both are stored without a terminator; read as the system encoding.
  const std::string text_bytes(reinterpret_cast<const char*>(text_at), t);
  const std::string name_bytes(reinterpret_cast<const char*>(name_at), f);
  uint32_t colour = 0;
  if (!read_fill_colour(&c, &colour)) return false;
  SetTextColor(colour);
  if (!read_fill_colour(&c, &colour)) return false;
  SetShadowColor(colour);
  int16_t style = 0;
  if (version >= 2) {
    if (!c.Int16(&style)) return false;
    if (!baseline.Read(&c.at, &c.left, nativeCurveFloats)) return false;
  }
  // The baseline's stored form is relative to its start, which a read puts
  // back at (0, 0): the position goes on after it.
  SetPosition(QDPoint{int16_t(bp::LoadBE16(bytes + 44)), int16_t(bp::LoadBE16(bytes + 46))});
  if (version >= 4) {
    int16_t method = 0;
    int16_t shadow_method = 0;
    DTPoint offset{};
    if (!c.Int16(&method) || !c.Int16(&shadow_method) || !c.Float(&offset.x) ||
        !c.Float(&offset.y) || !within_settings(offset.x) || !within_settings(offset.y))
      return false;
    SetCompositeMethod(method);
    SetShadowCompositeMethod(shadow_method);
    SetShadowOffset(offset);
  }
  if (SetFontByName(TVXStringUTF8(name_bytes)) < 0) return false;
  if (version >= 3) {
    SetPointSize(size_value);
  } else {
    SetPixelSize(size_value);
  }
  SetAspect(bp::LoadBEFloat(bytes + 12));
  SetAngle(bp::LoadBEFloat(bytes + 16));
  SetSlant(bp::LoadBEFloat(bytes + 20));
  SetTracking(bp::LoadBEFloat(bytes + 24));
  SetLeading(bp::LoadBEFloat(bytes + 28));
  SetOpacity(bp::LoadBEFloat(bytes + 32));
  SetBlur(bp::LoadBEFloat(bytes + 36));
  SetBlurDirection(bp::LoadBEFloat(bytes + 40));
  SetShadowOpacity(bp::LoadBEFloat(bytes + 48));
  SetShadowBlur(bp::LoadBEFloat(bytes + 52));
  SetShadowBlurDirection(bp::LoadBEFloat(bytes + 56));
  SetShadowOffsetPixels(int16_t(bp::LoadBE16(bytes + 60)), int16_t(bp::LoadBE16(bytes + 62)));
  SetCurveStyle(uint8_t(version == 1 ? 0 : style));
  SetText(TVXStringUTF8(text_bytes));
  Relayout();
  set_last_text_position(GetPosition());
  return true;
}
