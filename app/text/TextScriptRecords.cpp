#include "app/text/TextScriptRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "app/document/layers/LayerControls.h"
#include "app/document/layers/LayerScripts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/shapes/ShapeData.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/text/FontCache.h"
#include "app/text/TextAttributes.h"
#include "app/text/TextConversion.h"
#include "app/text/TextEditing.h"
#include "app/text/TextLayer.h"
#include "app/text/TextSnapshots.h"
#include "app/text/TextToolSettings.h"
#include "platform/os/endian.h"
#include "rip/Lists.h"

using namespace bw::scriptcore;

namespace text_script_records_detail {

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

constexpr size_t kHeaderBytes = 8;
constexpr size_t kFontNameBytes = 64;
constexpr size_t kCurveHeadBytes = 12;
constexpr size_t kCurveSegmentBytes = 28;
// The recorder's swap kinds.
constexpr int16_t kSwapBytes = 0;
constexpr int16_t kSwapWord16 = 1;
constexpr int16_t kSwapWord32 = 2;
// Characters of a paste's text kept on one line of the text form.
constexpr size_t kPasteChunk = 160;

// --- Stored records, big-endian ---

class Writer {
 public:
  explicit Writer(int16_t type) {
    put16(type);
    put16(0);
    put32(0);
  }
  void put16(int32_t v) {
    uint8_t b[2];
    StoreBE16(b, uint16_t(v));
    bytes.push_back(b[0]);
    bytes.push_back(b[1]);
  }
  void put32(uint32_t v) {
    uint8_t b[4];
    StoreBE32(b, v);
    bytes.insert(bytes.end(), b, b + 4);
  }
  void putf(float f) {
    uint32_t v = 0;
    std::memcpy(&v, &f, 4);
    put32(v);
  }
  void raw(const uint8_t* p, size_t n) { bytes.insert(bytes.end(), p, p + n); }
  std::vector<uint8_t> done() {
    StoreBE32(bytes.data() + 4, uint32_t(bytes.size()));
    return std::move(bytes);
  }
  std::vector<uint8_t> bytes;
};

// A bounded cursor over a stored record's payload.
class Reader {
 public:
  Reader(const uint8_t* bytes, size_t size) : p_(bytes), size_(size) {
    if (size < kHeaderBytes || LoadBE32(bytes + 4) != size) ok_ = false;
    at_ = kHeaderBytes;
  }
  bool ok() const { return ok_; }
  size_t left() const { return ok_ ? size_ - at_ : 0; }
  int16_t get16() {
    if (!need(2)) return 0;
    const auto v = int16_t(LoadBE16(p_ + at_));
    at_ += 2;
    return v;
  }
  int32_t get32() {
    if (!need(4)) return 0;
    const auto v = int32_t(LoadBE32(p_ + at_));
    at_ += 4;
    return v;
  }
  float getf() {
    const auto v = uint32_t(get32());
    float f = 0;
    std::memcpy(&f, &v, 4);
    return f;
  }
  const uint8_t* take(size_t n) {
    if (!need(n)) return nullptr;
    const uint8_t* q = p_ + at_;
    at_ += n;
    return q;
  }

 private:
  bool need(size_t n) {
    if (!ok_ || size_ - at_ < n) ok_ = false;
    return ok_;
  }
  const uint8_t* p_;
  size_t size_;
  size_t at_ = 0;
  bool ok_ = true;
};

// The stored record written to every recording session field by field,
// each converted by its kind: `widths` lists the payload's fields (2 and 4
// swapped words; a width 0 field takes every byte that is left, raw; a
// negative width that many raw bytes).
void write_record(const std::vector<uint8_t>& record, std::initializer_list<int32_t> widths) {
  const auto write = document_script_services().write_script_field;
  if (write == nullptr || record.size() < kHeaderBytes) return;
  write_script_record_header(int16_t(LoadBE16(record.data())), 0, int32_t(record.size()));
  size_t at = kHeaderBytes;
  auto one = [&](int32_t w) {
    if (w == 2 && at + 2 <= record.size()) {
      const auto v = int16_t(LoadBE16(record.data() + at));
      write(&v, 2, kSwapWord16);
      at += 2;
    } else if (w == 4 && at + 4 <= record.size()) {
      const uint32_t v = LoadBE32(record.data() + at);
      write(&v, 4, kSwapWord32);
      at += 4;
    } else if (w <= 0) {
      const size_t n = w == 0 ? record.size() - at : std::min(size_t(-w), record.size() - at);
      if (n > 0) write(record.data() + at, int32_t(n), kSwapBytes);
      at += n;
    }
  };
  for (int32_t w : widths) one(w);
}

// The "text_parameter_change" payload's fields, in order (-64: the name).
constexpr std::initializer_list<int32_t> kParameterWidths = {
    4, 4, -64, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 2, 4, 4, 4, 4, 4, 2, 4, 4, 4, 4, 4};

std::string font_name_of(const TextAttributes* a) {
  TVXStringUTF8 name;
  a->GetFontName(&name);
  return name.UTF8String();
}

// The parameter record from a snapshot and the font's name.
std::vector<uint8_t> parameters_record(const TextAttributeSnapshot& s, const std::string& font) {
  Writer w(kRecordTextParameterChange);
  w.putf(s.origin_x);
  w.putf(s.origin_y);
  uint8_t name[kFontNameBytes] = {0};
  std::memcpy(name, font.data(), std::min(font.size(), kFontNameBytes - 1));
  w.raw(name, kFontNameBytes);
  w.put32(uint32_t(s.alignment));
  w.putf(s.pointSize);
  w.putf(s.aspect);
  w.putf(s.angle);
  w.putf(s.slant);
  w.putf(s.tracking);
  w.putf(s.leading);
  w.put32(uint32_t(s.shadowState));
  w.put32(uint32_t(s.curveStyle));
  w.putf(s.centering);
  w.put32(s.textColor);
  w.putf(s.opacity);
  w.put16(s.compositeMethod);
  w.putf(s.blur);
  w.put32(uint32_t(s.directionalBlur));
  w.putf(s.blurDirection);
  w.put32(s.shadowColor);
  w.putf(s.shadowOpacity);
  w.put16(s.shadowCompositeMethod);
  w.putf(s.shadowBlur);
  w.put32(uint32_t(s.shadowDirectionalBlur));
  w.putf(s.shadowBlurDirection);
  w.putf(s.shadow_offset_x);
  w.putf(s.shadow_offset_y);
  return w.done();
}

// The snapshot a parameter record holds; false for a record of another size.
bool read_parameters(const uint8_t* bytes, size_t size, TextAttributeSnapshot* s,
                     std::string* font) {
  if (size != kTextParameterRecordBytes) return false;
  Reader r(bytes, size);
  s->origin_x = r.getf();
  s->origin_y = r.getf();
  const uint8_t* name = r.take(kFontNameBytes);
  if (name == nullptr) return false;
  font->assign(reinterpret_cast<const char*>(name),
               strnlen(reinterpret_cast<const char*>(name), kFontNameBytes));
  s->alignment = r.get32();
  s->pointSize = r.getf();
  s->aspect = r.getf();
  s->angle = r.getf();
  s->slant = r.getf();
  s->tracking = r.getf();
  s->leading = r.getf();
  s->shadowState = r.get32();
  s->curveStyle = r.get32();
  s->centering = r.getf();
  s->textColor = uint32_t(r.get32());
  s->opacity = r.getf();
  s->compositeMethod = r.get16();
  s->blur = r.getf();
  s->directionalBlur = r.get32();
  s->blurDirection = r.getf();
  s->shadowColor = uint32_t(r.get32());
  s->shadowOpacity = r.getf();
  s->shadowCompositeMethod = r.get16();
  s->shadowBlur = r.getf();
  s->shadowDirectionalBlur = r.get32();
  s->shadowBlurDirection = r.getf();
  s->shadow_offset_x = r.getf();
  s->shadow_offset_y = r.getf();
  return r.ok() && r.left() == 0;
}

// The curve block in the layer's stored (big-endian) form and in the
// record's: the fields are the same 32-bit words, so the stored record
// keeps the serial bytes as they are.
bool curve_block_fits(const uint8_t* block, size_t s) {
  if (s < kCurveHeadBytes) return false;
  const auto n = int32_t(LoadBE32(block));
  return n >= 0 && uint64_t(n) * kCurveSegmentBytes + kCurveHeadBytes <= s;
}

// A UTF-8 text cut to at most `limit` bytes without splitting a character.
std::string cut_utf8(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t n = limit;
  while (n > 0 && (uint8_t(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

// --- Playback helpers ---

text_cruiser* current_text_layer(canvas** picture) {
  text_cruiser* layer = nullptr;
  get_current_text_layer(picture, &layer);
  return layer;
}

void finish(canvas* picture, text_cruiser* layer) {
  if (layer != nullptr) update_text_layer_name(layer);
  if (picture != nullptr) MarkDocumentChanged(picture, true);
}

// --- Text forms ---

// A line's readers run over its text with a CR at the end, as the script
// reader keeps it.
struct LineCursor {
  explicit LineCursor(const std::string& line, size_t from) : text(line + '\r') {
    at = text.c_str() + from;
    script_parse_state().error = 0;
  }
  std::string text;
  const char* at;
};

bool refuse(ScriptLineContext* line) {
  line->error = script_parse_state().error != 0 ? script_parse_state().error
                                                : int16_t(ScriptTextError::kNotANumber);
  return false;
}

// The next line of the script, which must start with `keyword`.
bool continuation(ScriptLineContext* line, const char* keyword, LineCursor** out,
                  std::unique_ptr<LineCursor>* holder) {
  std::string next;
  if (!line->next_line || !line->next_line(&next))
    return fail_script_line(line, ScriptTextError::kScriptEnded);
  holder->reset(new LineCursor(next, 0));
  LineCursor* c = holder->get();
  skip_blanks(&c->at);
  char word[kScriptWordMax + 1] = {0};
  if (!scan_word(&c->at, word)) return fail_script_line(line, ScriptTextError::kNoWord);
  if (std::strcmp(word, keyword) != 0)
    return fail_script_line(line, ScriptTextError::kWrongKeyword);
  skip_blanks(&c->at);
  *out = c;
  return true;
}

bool float_arg(const char** at, const char* keyword, float* out, double lo = 0, double hi = -1) {
  return read_float_arg(at, keyword, out, lo, hi);
}

// --- "text_create" ---

bool parse_create(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  LineCursor c(line->line, line->cursor);
  int32_t x = 0;
  int32_t y = 0;
  if (!read_number_arg(&c.at, "x", &x, 0, 16382) || !read_number_arg(&c.at, "y", &y, 0, 16382) ||
      !expect_end_of_line(&c.at))
    return refuse(line);
  const std::vector<uint8_t> r = text_create_record(LongPoint{x, y});
  records->insert(records->end(), r.begin(), r.end());
  return true;
}

bool print_create(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  Reader r(bytes, size);
  const int32_t x = r.get32();
  const int32_t y = r.get32();
  if (!r.ok() || r.left() != 0) return false;
  char text[96];
  std::snprintf(text, sizeof text, "text_create x %4.1f y %4.1f", x / 65536.0, y / 65536.0);
  lines->emplace_back(text);
  return true;
}

bool play_create(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  Reader r(bytes, size);
  LongPoint point{r.get32(), r.get32()};
  if (!r.ok()) return false;
  canvas* picture = get_current_picture();
  if (picture == nullptr) return false;
  deselect_all_layers(picture);
  deselect_layer(picture, false);
  text_cruiser* layer = new_text_layer(point, picture, nullptr);
  if (layer == nullptr) return false;
  if (prepare_undo(kUndoTextCreate, picture) != nullptr) {
    new_undo_change_record(layer, nullptr, picture);
    finish_undo_entry();
  }
  append_child(picture, layer);
  record_text_create(point);
  select_layer(picture, layer, true, false, false);
  MarkDocumentChanged(picture, true);
  layer->text_attributes->Invalidate();
  set_text_settings_for(0);
  return true;
}

// --- "text_char", "text_delete", "text_cut", "text_clear" ---

bool read_range(LineCursor* c, int16_t* start, int16_t* end) {
  return read_short_arg(&c->at, "start", start, 0, 1024) &&
         read_short_arg(&c->at, "end", end, 0, 1024);
}

bool parse_char(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  LineCursor c(line->line, line->cursor);
  int16_t start = 0;
  int16_t end = 0;
  int32_t ch = 0;
  if (!read_range(&c, &start, &end) || !read_int32_arg(&c.at, "ch", &ch, 0, 65535) ||
      !expect_end_of_line(&c.at))
    return refuse(line);
  const std::vector<uint8_t> r = text_char_record(start, end, ch);
  records->insert(records->end(), r.begin(), r.end());
  return true;
}

bool print_char(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  Reader r(bytes, size);
  const int16_t start = r.get16();
  const int16_t end = r.get16();
  const int32_t ch = r.get32();
  if (!r.ok() || r.left() != 0) return false;
  char text[96];
  std::snprintf(text, sizeof text, "text_char start %d end %d ch %d", start, end, int(ch));
  lines->emplace_back(text);
  return true;
}

bool play_char(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  Reader r(bytes, size);
  const int16_t start = r.get16();
  const int16_t end = r.get16();
  const int32_t ch = r.get32();
  if (!r.ok()) return false;
  canvas* picture = nullptr;
  text_cruiser* layer = current_text_layer(&picture);
  if (layer == nullptr) return true;
  TextAttributes* a = layer->text_attributes;
  a->SetSelection(uint32_t(start), uint32_t(end));
  if (ch == '\r' || ch == 3)
    a->InsertReturn(true);
  else
    a->InsertChar(uint16_t(ch), true);
  finish(picture, layer);
  return true;
}

int16_t range_type(const std::string& name) {
  if (name == "text_delete") return kRecordTextDelete;
  if (name == "text_cut") return kRecordTextCut;
  return kRecordTextClear;
}
const char* range_name(int16_t type) {
  if (type == kRecordTextDelete) return "text_delete";
  if (type == kRecordTextCut) return "text_cut";
  return "text_clear";
}

bool parse_range(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const int16_t type = range_type(line->line.substr(0, line->line.find_first_of(" \t\r")));
  LineCursor c(line->line, line->cursor);
  int16_t start = 0;
  int16_t end = 0;
  if (!read_range(&c, &start, &end) || !expect_end_of_line(&c.at)) return refuse(line);
  const std::vector<uint8_t> r = text_range_record(type, start, end);
  records->insert(records->end(), r.begin(), r.end());
  return true;
}

bool print_range(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  Reader r(bytes, size);
  const int16_t start = r.get16();
  const int16_t end = r.get16();
  if (!r.ok() || r.left() != 0) return false;
  char text[96];
  std::snprintf(text, sizeof text, "%s start %d end %d", range_name(int16_t(LoadBE16(bytes))),
                start, end);
  lines->emplace_back(text);
  return true;
}

bool play_range(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  Reader r(bytes, size);
  const int16_t start = r.get16();
  const int16_t end = r.get16();
  if (!r.ok()) return false;
  canvas* picture = nullptr;
  text_cruiser* layer = current_text_layer(&picture);
  if (layer == nullptr) return true;
  TextAttributes* a = layer->text_attributes;
  a->SetSelection(uint32_t(start), uint32_t(end));
  const auto type = int16_t(LoadBE16(bytes));
  if (type == kRecordTextDelete) a->DeleteBackward(true);
  if (type == kRecordTextCut) a->Cut();
  if (type == kRecordTextClear) a->Clear();
  finish(picture, layer);
  return true;
}

// --- "text_paste" ---

// The text a paste record holds; false when its lengths do not agree.
bool paste_text(Reader* r, int16_t* start, int16_t* end, std::string* text) {
  *start = r->get16();
  *end = r->get16();
  const int16_t n = r->get16();
  if (!r->ok() || n < 0 || size_t(n) > kTextPasteMaxBytes) return false;
  const size_t padded = size_t(n) + ((n % 2 == 0) ? 2 : 1);
  const uint8_t* p = r->take(padded);
  if (p == nullptr || r->left() != 0) return false;
  text->assign(reinterpret_cast<const char*>(p), size_t(n));
  return true;
}

bool parse_paste(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  LineCursor c(line->line, line->cursor);
  int16_t start = 0;
  int16_t end = 0;
  std::string text;
  if (!read_range(&c, &start, &end) || !expect_keyword(&c.at, "text")) return refuse(line);
  skip_blanks(&c.at);
  if (!scan_quoted_string(&c.at, &text)) return fail_script_line(line, ScriptTextError::kBadString);
  int32_t more = 0;
  if (optional_keyword(&c.at, "continued") && !read_int32_arg(&c.at, nullptr, &more, 0, 64))
    return refuse(line);
  if (!expect_end_of_line(&c.at)) return refuse(line);
  for (int32_t i = 0; i < more; ++i) {
    LineCursor* next = nullptr;
    std::unique_ptr<LineCursor> holder;
    if (!continuation(line, "text", &next, &holder)) return false;
    std::string piece;
    if (!scan_quoted_string(&next->at, &piece))
      return fail_script_line(line, ScriptTextError::kBadString);
    if (!expect_end_of_line(&next->at)) return refuse(line);
    text += piece;
  }
  if (text.size() > kTextPasteMaxBytes) return fail_script_line(line, ScriptTextError::kOutOfRange);
  const std::vector<uint8_t> r = text_paste_record(start, end, text);
  records->insert(records->end(), r.begin(), r.end());
  return true;
}

bool print_paste(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  Reader r(bytes, size);
  int16_t start = 0;
  int16_t end = 0;
  std::string text;
  if (!paste_text(&r, &start, &end, &text)) return false;
  // A line end or a zero inside the text would not read back.
  if (text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return false;
  std::vector<std::string> pieces;
  for (size_t at = 0; at < text.size() || pieces.empty(); at += kPasteChunk)
    pieces.push_back(text.substr(at, kPasteChunk));
  char head[64];
  std::snprintf(head, sizeof head, "text_paste start %d end %d text ", start, end);
  std::string first = head + quote_script_string(pieces[0]);
  if (pieces.size() > 1) first += " continued " + std::to_string(pieces.size() - 1);
  lines->push_back(first);
  for (size_t i = 1; i < pieces.size(); ++i)
    lines->push_back("  text " + quote_script_string(pieces[i]));
  return true;
}

bool play_paste(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  Reader r(bytes, size);
  int16_t start = 0;
  int16_t end = 0;
  std::string text;
  if (!paste_text(&r, &start, &end, &text)) return false;
  canvas* picture = nullptr;
  text_cruiser* layer = current_text_layer(&picture);
  if (layer == nullptr) return true;
  TextAttributes* a = layer->text_attributes;
  a->SetSelection(uint32_t(start), uint32_t(end));
  TVXStringUTF8 t;
  t.SetUTF8(text.c_str());
  a->PasteText(t);
  finish(picture, layer);
  return true;
}

// --- "text_to_layers", "text_to_shapes": played by the conversions
// (TextConversion.h).

// --- "text_parameter_change" ---

bool parse_parameters(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  TextAttributeSnapshot s;
  std::string font;
  int32_t alignment = 0;
  LineCursor c(line->line, line->cursor);
  if (!expect_keyword(&c.at, "origin") || !float_arg(&c.at, "x", &s.origin_x) ||
      !float_arg(&c.at, "y", &s.origin_y) || !expect_keyword(&c.at, "font"))
    return refuse(line);
  skip_blanks(&c.at);
  if (!scan_quoted_string(&c.at, &font)) return fail_script_line(line, ScriptTextError::kBadString);
  // A name longer than the field's 63 bytes cannot name a font the record
  // could hold.
  if (font.size() >= kFontNameBytes) return fail_script_line(line, ScriptTextError::kOutOfRange);
  if (!read_int32_arg(&c.at, "justification", &alignment, 0, -1) ||
      !float_arg(&c.at, "point_size", &s.pointSize) || !expect_end_of_line(&c.at))
    return refuse(line);
  s.alignment = alignment;

  auto colour = [](const char** at, uint32_t* out) {
    int16_t red = 0;
    int16_t green = 0;
    int16_t blue = 0;
    if (!read_short_arg(at, "red", &red, 0, 255) || !read_short_arg(at, "green", &green, 0, 255) ||
        !read_short_arg(at, "blue", &blue, 0, 255))
      return false;
    *out = uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
    return true;
  };
  std::unique_ptr<LineCursor> holder;
  LineCursor* n = nullptr;
  if (!continuation(line, "ratio", &n, &holder)) return false;
  if (!float_arg(&n->at, nullptr, &s.aspect) || !float_arg(&n->at, "angle", &s.angle) ||
      !float_arg(&n->at, "slant", &s.slant) || !float_arg(&n->at, "tracking", &s.tracking) ||
      !float_arg(&n->at, "leading", &s.leading) ||
      !read_int32_arg(&n->at, "shadow_method", &s.shadowState, 0, -1) ||
      !expect_end_of_line(&n->at))
    return refuse(line);
  if (!continuation(line, "curve_mode", &n, &holder)) return false;
  if (!read_int32_arg(&n->at, nullptr, &s.curveStyle, 0, -1) ||
      !float_arg(&n->at, "centering", &s.centering) || !expect_keyword(&n->at, "color") ||
      !colour(&n->at, &s.textColor) || !float_arg(&n->at, "opacity", &s.opacity, 0, 1) ||
      !read_short_arg(&n->at, "composite_method", &s.compositeMethod, 0, -1) ||
      !expect_end_of_line(&n->at))
    return refuse(line);
  if (!continuation(line, "blur", &n, &holder)) return false;
  if (!float_arg(&n->at, nullptr, &s.blur) ||
      !read_int32_arg(&n->at, "blur_method", &s.directionalBlur, 0, -1) ||
      !float_arg(&n->at, "motion_dir", &s.blurDirection) ||
      !expect_keyword(&n->at, "shadow_color") || !colour(&n->at, &s.shadowColor) ||
      !float_arg(&n->at, "shadow_opacity", &s.shadowOpacity, 0, 1) || !expect_end_of_line(&n->at))
    return refuse(line);
  if (!continuation(line, "shadow_composite_method", &n, &holder)) return false;
  if (!read_short_arg(&n->at, nullptr, &s.shadowCompositeMethod, 0, -1) ||
      !float_arg(&n->at, "shadow_blur", &s.shadowBlur) ||
      !read_int32_arg(&n->at, "shadow_blur_method", &s.shadowDirectionalBlur, 0, -1) ||
      !float_arg(&n->at, "shadow_motion_dir", &s.shadowBlurDirection) ||
      !expect_end_of_line(&n->at))
    return refuse(line);
  if (!continuation(line, "shadow_offset", &n, &holder)) return false;
  if (!float_arg(&n->at, "x", &s.shadow_offset_x) || !float_arg(&n->at, "y", &s.shadow_offset_y) ||
      !expect_end_of_line(&n->at))
    return refuse(line);
  if (!continuation(line, "end_text_parameter_change", &n, &holder)) return false;
  if (!expect_end_of_line(&n->at)) return refuse(line);
  const std::vector<uint8_t> r = parameters_record(s, font);
  records->insert(records->end(), r.begin(), r.end());
  return true;
}

std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char* format, ...) {
  char text[kScriptLineBuffer];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

bool print_parameters(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  TextAttributeSnapshot s;
  std::string font;
  if (!read_parameters(bytes, size, &s, &font)) return false;
  if (font.find_first_of("\r\n") != std::string::npos) return false;
  auto red = [](uint32_t c) { return int((c >> 16) & 0xFF); };
  auto green = [](uint32_t c) { return int((c >> 8) & 0xFF); };
  auto blue = [](uint32_t c) { return int(c & 0xFF); };
  lines->push_back(
      printed("text_parameter_change origin x %5.2f y %5.2f font ", s.origin_x, s.origin_y) +
      quote_script_string(font) +
      printed(" justification %ld point_size %5.2f", long(s.alignment), s.pointSize));
  lines->push_back(printed(
      "  ratio %5.2f angle %5.2f slant %5.2f tracking %5.2f leading %5.2f shadow_method %ld",
      s.aspect, s.angle, s.slant, s.tracking, s.leading, long(s.shadowState)));
  lines->push_back(
      printed("  curve_mode %ld centering %5.2f color red %d green %d blue %d "
              "opacity %5.2f composite_method %d",
              long(s.curveStyle), s.centering, red(s.textColor), green(s.textColor),
              blue(s.textColor), s.opacity, s.compositeMethod));
  lines->push_back(
      printed("  blur %5.2f blur_method %ld motion_dir %5.2f shadow_color red %d "
              "green %d blue %d shadow_opacity %5.2f",
              s.blur, long(s.directionalBlur), s.blurDirection, red(s.shadowColor),
              green(s.shadowColor), blue(s.shadowColor), s.shadowOpacity));
  lines->push_back(printed(
      "  shadow_composite_method %d shadow_blur %5.2f shadow_blur_method %ld "
      "shadow_motion_dir %5.2f",
      s.shadowCompositeMethod, s.shadowBlur, long(s.shadowDirectionalBlur), s.shadowBlurDirection));
  lines->push_back(
      printed("  shadow_offset x %5.2f y %5.2f", s.shadow_offset_x, s.shadow_offset_y));
  lines->emplace_back("end_text_parameter_change");
  return true;
}

bool play_parameters(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  TextAttributeSnapshot s;
  std::string font;
  if (!read_parameters(bytes, size, &s, &font)) return false;
  TVXStringUTF8 name;
  name.SetUTF8(font.c_str());
  s.font = font_cache_find_by_name(text_font_cache(), name);
  canvas* picture = nullptr;
  text_cruiser* layer = current_text_layer(&picture);
  if (layer == nullptr) return true;
  // Undoable as the same change made in the palette is.
  if (prepare_undo(kUndoTextParameterChange, picture) != nullptr) {
    new_undo_text_record(layer);
    finish_undo_entry();
  }
  swap_text_attribute_snapshot(layer, &s);
  layer->text_attributes->Refresh();
  layer->text_attributes->Invalidate();
  return true;
}

// --- "text_curve_change" ---

bool parse_curve(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  LineCursor c(line->line, line->cursor);
  float ox = 0;
  float oy = 0;
  int32_t n = 0;
  float angle = 0;
  float centering = 0;
  if (!expect_keyword(&c.at, "origin") || !float_arg(&c.at, "x", &ox) ||
      !float_arg(&c.at, "y", &oy) || !read_int32_arg(&c.at, "n_beziers", &n, 0, -1) ||
      !float_arg(&c.at, "angle", &angle) || !float_arg(&c.at, "centering", &centering) ||
      !expect_end_of_line(&c.at))
    return refuse(line);
  // A count no record could hold is refused before anything is made of it.
  if (n < 0 || n > 100000) return fail_script_line(line, ScriptTextError::kOutOfRange);
  Writer w(kRecordTextCurveChange);
  w.putf(ox);
  w.putf(oy);
  w.put32(uint32_t(kCurveHeadBytes + kCurveSegmentBytes * size_t(n)));
  w.put32(uint32_t(n));
  w.putf(angle);
  w.putf(centering);
  for (int32_t i = 0; i < n; ++i) {
    std::unique_ptr<LineCursor> holder;
    LineCursor* s = nullptr;
    if (!continuation(line, "control_point_1", &s, &holder)) return false;
    float v[6] = {};
    int32_t kind = 0;
    if (!float_arg(&s->at, "x", &v[0]) || !float_arg(&s->at, "y", &v[1]) ||
        !expect_keyword(&s->at, "control_point_2") || !float_arg(&s->at, "x", &v[2]) ||
        !float_arg(&s->at, "y", &v[3]) || !expect_keyword(&s->at, "end_point") ||
        !float_arg(&s->at, "x", &v[4]) || !float_arg(&s->at, "y", &v[5]) ||
        !read_int32_arg(&s->at, "bezier_type", &kind, 0, -1) || !expect_end_of_line(&s->at))
      return refuse(line);
    for (float f : v) w.putf(f);
    w.put32(uint32_t(kind));
  }
  const std::vector<uint8_t> r = w.done();
  records->insert(records->end(), r.begin(), r.end());
  return true;
}

// The curve record's origin and block; false when its lengths disagree.
bool curve_parts(const uint8_t* bytes, size_t size, float* ox, float* oy, const uint8_t** block,
                 size_t* s) {
  Reader r(bytes, size);
  *ox = r.getf();
  *oy = r.getf();
  const int32_t n = r.get32();
  if (!r.ok() || n < 0 || size_t(n) != r.left()) return false;
  *block = r.take(size_t(n));
  *s = size_t(n);
  return *block != nullptr && curve_block_fits(*block, *s);
}

bool print_curve(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  float ox = 0;
  float oy = 0;
  const uint8_t* block = nullptr;
  size_t s = 0;
  if (!curve_parts(bytes, size, &ox, &oy, &block, &s)) return false;
  std::vector<uint8_t> whole(bytes, bytes + size);
  Reader r(whole.data(), whole.size());
  r.take(12);
  const int32_t n = r.get32();
  const float angle = r.getf();
  const float centering = r.getf();
  lines->push_back(
      printed("text_curve_change origin x %5.2f y %5.2f n_beziers %ld angle %5.2f "
              "centering %5.2f",
              ox, oy, long(n), angle, centering));
  for (int32_t i = 0; i < n; ++i) {
    float v[6];
    for (float& f : v) f = r.getf();
    const int32_t kind = r.get32();
    lines->push_back(
        printed(" control_point_1 x %5.2f y %5.2f control_point_2 x %5.2f y %5.2f "
                "end_point x %5.2f y %5.2f bezier_type %ld",
                v[0], v[1], v[2], v[3], v[4], v[5], long(kind)));
  }
  return r.ok();
}

bool play_curve(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  float ox = 0;
  float oy = 0;
  const uint8_t* block = nullptr;
  size_t s = 0;
  if (!curve_parts(bytes, size, &ox, &oy, &block, &s)) return false;
  canvas* picture = nullptr;
  text_cruiser* layer = current_text_layer(&picture);
  if (layer == nullptr) return true;
  TextCurveSnapshot snapshot;
  snapshot.layer = layer;
  try {
    snapshot.block.assign(block, block + s);
  } catch (const std::bad_alloc&) {
    return false;
  }
  snapshot.has_block = true;
  snapshot.origin_x = ox;
  snapshot.origin_y = oy;
  swap_text_curve_snapshot(layer, &snapshot);
  layer->text_attributes->Refresh();
  layer->text_attributes->Invalidate();
  return true;
}

// --- The older shape-typing commands: "type_text_character" (a block of
// shapes added) and "delete_text_character" (the first layer removed) ---

constexpr size_t kRecordPiece = 32000;
// The most bytes a typed block may hold.
constexpr int32_t kMostTypedBytes = 100000000;
constexpr int16_t kUndoDeleteTypedCharacter = 177;

bool typed_block(const uint8_t* bytes, size_t size, const uint8_t** data, size_t* length) {
  Reader r(bytes, size);
  const int32_t n = r.get32();
  if (!r.ok() || n < 0 || size_t(n) != r.left()) return false;
  *data = r.take(size_t(n));
  *length = size_t(n);
  return n == 0 || *data != nullptr;
}

bool parse_typed(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  LineCursor c(line->line, line->cursor);
  int32_t n = 0;
  if (!read_int32_arg(&c.at, "size", &n, 0, kMostTypedBytes) || !expect_end_of_line(&c.at))
    return refuse(line);
  std::vector<uint8_t> record;
  try {
    if (text_script_faults().typed_block_refused) throw std::bad_alloc();
    record.reserve(kHeaderBytes + 4 + size_t(n));
  } catch (const std::bad_alloc&) {
    // The import's own error says so, once: the size itself is in range.
    return fail_script_line(line, ScriptTextError::kNoMemory);
  }
  Writer w(kRecordTypeTextCharacter);
  w.put32(uint32_t(n));
  record = w.done();
  StoreBE32(record.data() + 4, uint32_t(kHeaderBytes + 4 + size_t(n)));
  if (n > 0 && !read_hex_data_lines(line, size_t(n), &record)) return false;
  records->insert(records->end(), record.begin(), record.end());
  return true;
}

bool print_typed(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  const uint8_t* data = nullptr;
  size_t length = 0;
  if (!typed_block(bytes, size, &data, &length)) return false;
  lines->push_back("type_text_character size " + std::to_string(length));
  write_hex_data_lines(data, length, lines);
  return true;
}

void release_list(ListLinks* head) {
  while (!list_is_empty(head)) {
    ListLinks* l = head->next;
    list_remove(l);
    release_cruiser(queue_of(l));
  }
}

void finish_layers(canvas* picture) {
  rebuild_channel_list(picture);
  update_layer_commands(true);
  update_document_menus();
}

bool play_typed(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  const uint8_t* data = nullptr;
  size_t length = 0;
  if (!typed_block(bytes, size, &data, &length)) return false;
  canvas* picture = get_current_picture();
  if (picture == nullptr) return false;
  ListLinks decoded;
  list_init(&decoded);
  size_t remaining = length;
  if (length > 0 && read_shape_data(data, &remaining, &decoded) == nullptr) {
    release_list(&decoded);
    return false;
  }
  record_type_text_character(data, length);
  cruiser* first = nullptr;
  while (!list_is_empty(&decoded)) {
    ListLinks* l = decoded.next;
    list_remove(l);
    auto* s = static_cast<shape*>(queue_of(l));
    append_child(picture, s);
    compute_shape_bounds(s);
    invalidate_shape_layer(s);
    if (first == nullptr) first = s;
  }
  if (first != nullptr) picture->current_floater = first;
  finish_layers(picture);
  return true;
}

bool parse_deleted(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  LineCursor c(line->line, line->cursor);
  int16_t n = 0;
  // The range is the record's 0..1, not a count.
  if (!read_short_arg(&c.at, "n_shapes", &n, 0, 1) || !expect_end_of_line(&c.at))
    return refuse(line);
  Writer w(kRecordDeleteTextCharacter);
  w.put16(n);
  const std::vector<uint8_t> r = w.done();
  records->insert(records->end(), r.begin(), r.end());
  return true;
}

bool print_deleted(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  Reader r(bytes, size);
  const int16_t n = r.get16();
  if (!r.ok() || r.left() != 0) return false;
  lines->push_back("delete_text_character n_shapes " + std::to_string(n));
  return true;
}

bool play_deleted(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  Reader r(bytes, size);
  const int16_t n = r.get16();
  if (!r.ok()) return false;
  canvas* picture = get_current_picture();
  if (picture == nullptr) return false;
  const bool undo = prepare_undo(kUndoDeleteTypedCharacter, picture) != nullptr;
  // A picture holding fewer layers than asked loses what it has.
  for (int16_t i = 0; i < n; ++i) {
    cruiser* f = first_child(picture);
    if (f == nullptr) break;
    if (auto* s = dynamic_cast<shape*>(f)) invalidate_shape_layer(s);
    if (picture->current_floater == f) picture->current_floater = nullptr;
    if (undo) {
      new_undo_queue_record(f, nullptr);
    } else {
      unlink_floater(f);
      release_cruiser(f);
    }
  }
  if (undo) finish_undo_entry();
  record_delete_text_character(n);
  picture->current_floater =
      picture->selected_floaters.empty() ? nullptr : picture->selected_floaters.front();
  finish_layers(picture);
  return true;
}

// --- Describing (operation 4): each payload field by its label of string
// table 24 ---

struct Described {
  int32_t size;  // bytes; 0: the rest of the record
  int16_t kind;
  int16_t label;
  int32_t minimum = 0;
  int32_t maximum = 0;
};

constexpr int16_t kI16 = kFieldInteger16;
constexpr int16_t kI32 = kFieldInteger32;
constexpr int16_t kF32 = kFieldFloat;

void describe_fields(const std::vector<Described>& fields, size_t size, int32_t base) {
  const auto describe = &describe_document_field;
  size_t at = kHeaderBytes;
  for (const Described& f : fields) {
    const size_t n = f.size == 0 ? size - at : size_t(f.size);
    if (at + n > size) return;
    ScriptFieldDescription d;
    d.kind = f.kind;
    d.label = f.label;
    d.position = base + int32_t(at);
    d.size = int32_t(n);
    d.minimum = f.minimum;
    d.maximum = f.maximum;
    if (f.kind == kF32) {
      d.real_minimum = -3.4e38;
      d.real_maximum = 3.4e38;
    }
    describe(d);
    at += n;
  }
}

const std::vector<Described> kRangeFields = {{2, kI16, 83, 0, 1024}, {2, kI16, 85, 0, 1024}};

bool describe_text_record(const uint8_t* bytes, size_t size, int32_t base) {
  if (size < kHeaderBytes || LoadBE32(bytes + 4) != size) return false;
  switch (int16_t(LoadBE16(bytes))) {
    case kRecordDeleteTextCharacter:
      describe_fields({{2, kI16, 106, 0, 1}}, size, base);
      return true;
    case kRecordTextCreate:
      describe_fields(
          {{4, kFieldFixed, 152, 0, 16382 << 16}, {4, kFieldFixed, 153, 0, 16382 << 16}}, size,
          base);
      return true;
    case kRecordTextChar: {
      std::vector<Described> f = kRangeFields;
      f.push_back({4, kI32, 350, 0, 65535});
      describe_fields(f, size, base);
      return true;
    }
    case kRecordTextDelete:
    case kRecordTextCut:
    case kRecordTextClear:
      describe_fields(kRangeFields, size, base);
      return true;
    case kRecordTextPaste: {
      std::vector<Described> f = kRangeFields;
      f.push_back({2, kI16, 349, 1, 1024});
      f.push_back({0, kFieldBlock, 350});
      describe_fields(f, size, base);
      return true;
    }
    case kRecordTextParameterChange: {
      if (size != kTextParameterRecordBytes) return false;
      const std::vector<Described> f = {
          {4, kF32, 322}, {4, kF32, 323},        {64, kFieldBlock, 350}, {4, kI32, 299},
          {4, kF32, 51},  {4, kF32, 83},         {4, kF32, 55},          {4, kF32, 371},
          {4, kF32, 174}, {4, kF32, 175},        {4, kI32, 185},         {4, kI32, 299},
          {4, kF32, 134}, {4, kFieldColour, 65}, {4, kF32, 62},          {2, kI16, 227},
          {4, kF32, 416}, {4, kI32, 299},        {4, kF32, 320},         {4, kFieldColour, 65},
          {4, kF32, 62},  {2, kI16, 227},        {4, kF32, 416},         {4, kI32, 299},
          {4, kF32, 320}, {4, kF32, 259},        {4, kF32, 260}};
      describe_fields(f, size, base);
      return true;
    }
    case kRecordTextCurveChange: {
      float ox = 0;
      float oy = 0;
      const uint8_t* block = nullptr;
      size_t s = 0;
      if (!curve_parts(bytes, size, &ox, &oy, &block, &s)) return false;
      std::vector<Described> f = {{4, kF32, 322}, {4, kF32, 323}, {4, kI32, 51},
                                  {4, kI32, 289}, {4, kF32, 251}, {4, kF32, 380}};
      const auto n = int32_t(LoadBE32(block));
      for (int32_t i = 0; i < n; ++i) {
        for (int16_t label : {345, 346, 347, 348, 331, 332}) f.push_back({4, kF32, label});
        f.push_back({4, kI32, 299});
      }
      describe_fields(f, size, base);
      return true;
    }
    default:
      return true;  // the typed block and the conversions have no fields shown
  }
}

}  // namespace text_script_records_detail

namespace tsrd = text_script_records_detail;

TextScriptFaults& text_script_faults() {
  static TextScriptFaults faults;
  return faults;
}

// --- Stored records ---

std::vector<uint8_t> text_create_record(LongPoint point) {
  tsrd::Writer w(kRecordTextCreate);
  w.put32(uint32_t(point.x));
  w.put32(uint32_t(point.y));
  return w.done();
}

std::vector<uint8_t> text_range_record(int16_t type, int32_t start, int32_t end) {
  tsrd::Writer w(type);
  w.put16(start);
  w.put16(end);
  return w.done();
}

std::vector<uint8_t> text_char_record(int32_t start, int32_t end, int32_t ch) {
  tsrd::Writer w(kRecordTextChar);
  w.put16(start);
  w.put16(end);
  w.put32(uint32_t(ch));
  return w.done();
}

std::vector<uint8_t> text_paste_record(int32_t start, int32_t end, const std::string& utf8) {
  const std::string text = tsrd::cut_utf8(utf8, kTextPasteMaxBytes);
  tsrd::Writer w(kRecordTextPaste);
  w.put16(start);
  w.put16(end);
  w.put16(int32_t(text.size()));
  w.raw(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const uint8_t zeros[2] = {0, 0};
  w.raw(zeros, text.size() % 2 == 0 ? 2 : 1);
  return w.done();
}

std::vector<uint8_t> text_parameters_record(text_cruiser* layer) {
  if (layer == nullptr || layer->text_attributes == nullptr) return {};
  TextAttributeSnapshot s;
  take_text_attribute_snapshot(layer, &s);
  return tsrd::parameters_record(s, tsrd::font_name_of(layer->text_attributes));
}

std::vector<uint8_t> text_curve_record(text_cruiser* layer) {
  if (layer == nullptr || layer->text_attributes == nullptr) return {};
  TextCurveSnapshot s;
  take_text_curve_snapshot(layer, &s);
  if (!s.has_block) return {};
  tsrd::Writer w(kRecordTextCurveChange);
  w.putf(s.origin_x);
  w.putf(s.origin_y);
  w.put32(uint32_t(s.block.size()));
  w.raw(s.block.data(), s.block.size());
  return w.done();
}

// --- Writers ---

void record_text_create(LongPoint point) {
  tsrd::write_record(text_create_record(point), {4, 4});
}
void record_text_char(int32_t start, int32_t end, int32_t ch) {
  tsrd::write_record(text_char_record(start, end, ch), {2, 2, 4});
}
void record_text_delete(int32_t start, int32_t end) {
  tsrd::write_record(text_range_record(kRecordTextDelete, start, end), {2, 2});
}
void record_text_cut(int32_t start, int32_t end) {
  tsrd::write_record(text_range_record(kRecordTextCut, start, end), {2, 2});
}
void record_text_clear(int32_t start, int32_t end) {
  tsrd::write_record(text_range_record(kRecordTextClear, start, end), {2, 2});
}
void record_text_paste(int32_t start, int32_t end, const std::string& utf8) {
  tsrd::write_record(text_paste_record(start, end, utf8), {2, 2, 2, 0});
}
void record_text_parameters(text_cruiser* layer) {
  if (document_script_services().write_script_field == nullptr) return;
  tsrd::write_record(text_parameters_record(layer), tsrd::kParameterWidths);
}
void record_text_curve(text_cruiser* layer) {
  if (document_script_services().write_script_field == nullptr) return;
  const std::vector<uint8_t> r = text_curve_record(layer);
  if (r.empty()) return;
  // The block's fields are all 32-bit words.
  const auto write = document_script_services().write_script_field;
  write_script_record_header(kRecordTextCurveChange, 0, int32_t(r.size()));
  for (size_t at = 8; at + 4 <= r.size(); at += 4) {
    const uint32_t v = bw::platform::LoadBE32(r.data() + at);
    write(&v, 4, tsrd::kSwapWord32);
  }
}
void record_type_text_character(const uint8_t* data, size_t length) {
  const auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(kRecordTypeTextCharacter, 0, int32_t(tsrd::kHeaderBytes + 4 + length));
  const auto n = int32_t(length);
  write(&n, 4, tsrd::kSwapWord32);
  for (size_t at = 0; at < length; at += tsrd::kRecordPiece)
    write(data + at, int32_t(std::min(tsrd::kRecordPiece, length - at)), tsrd::kSwapBytes);
}
void record_delete_text_character(int16_t n) {
  if (document_script_services().write_script_field == nullptr) return;
  tsrd::Writer w(kRecordDeleteTextCharacter);
  w.put16(n);
  tsrd::write_record(w.done(), {2});
}
void record_text_to_layers() {
  if (auto record = document_script_services().record_simple_command) record(kRecordTextToLayers);
}
void record_text_to_shapes() {
  if (auto record = document_script_services().record_simple_command) record(kRecordTextToShapes);
}

namespace text_script_records_detail {

// The placement's edits become the typing commands' records.
class ScriptEditRecorder final : public TextEditRecorder {
 public:
  void RecordChar(int32_t start, int32_t end, int32_t character) override {
    record_text_char(start, end, character);
  }
  void RecordDelete(int32_t start, int32_t end) override { record_text_delete(start, end); }
  void RecordCut(int32_t start, int32_t end) override { record_text_cut(start, end); }
  void RecordPaste(int32_t start, int32_t end, const TVXStringUTF8& text) override {
    record_text_paste(start, end, text.UTF8String());
  }
  void RecordClear(int32_t start, int32_t end) override { record_text_clear(start, end); }
};

ScriptEditRecorder& script_edit_recorder() {
  static ScriptEditRecorder recorder;
  return recorder;
}

}  // namespace text_script_records_detail

void register_text_script_commands() {
  using namespace tsrd;
  const ScriptCommandEntries range{.parse = &parse_range,
                                   .print = &print_range,
                                   .describe = &describe_text_record,
                                   .play = &play_range};
  const ScriptCommandDecl decls[] = {
      script_command(kRecordTypeTextCharacter, {},
                     {.parse = &parse_typed,
                      .print = &print_typed,
                      .describe = &describe_text_record,
                      .play = &play_typed}),
      script_command(kRecordDeleteTextCharacter, {},
                     {.parse = &parse_deleted,
                      .print = &print_deleted,
                      .describe = &describe_text_record,
                      .play = &play_deleted}),
      script_command(kRecordTextCreate, {},
                     {.parse = &parse_create,
                      .print = &print_create,
                      .describe = &describe_text_record,
                      .play = &play_create}),
      script_command(kRecordTextChar, {},
                     {.parse = &parse_char,
                      .print = &print_char,
                      .describe = &describe_text_record,
                      .play = &play_char}),
      script_command(kRecordTextDelete, {}, range),
      script_command(kRecordTextToLayers, {}, {.play = &play_text_conversion}),
      script_command(kRecordTextToShapes, {}, {.play = &play_text_conversion}),
      script_command(kRecordTextParameterChange, {},
                     {.parse = &parse_parameters,
                      .print = &print_parameters,
                      .describe = &describe_text_record,
                      .play = &play_parameters}),
      script_command(kRecordTextCurveChange, {},
                     {.parse = &parse_curve,
                      .print = &print_curve,
                      .describe = &describe_text_record,
                      .play = &play_curve}),
      script_command(kRecordTextCut, {}, range),
      script_command(kRecordTextPaste, {},
                     {.parse = &parse_paste,
                      .print = &print_paste,
                      .describe = &describe_text_record,
                      .play = &play_paste}),
      script_command(kRecordTextClear, {}, range),
  };
  for (const ScriptCommandDecl& d : decls) register_script_command_decl(d);
  // Typing, deleting and the clipboard record through the same writers.
  set_text_edit_recorder(&text_script_records_detail::script_edit_recorder());
}
