#include "app/shapes/ShapeSelectionPath.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_set>

#include "app/document/layers/LayerControls.h"
#include "app/document/layers/LayerPaths.h"
#include "app/document/layers/LayerScripts.h"
#include "app/document/layers/LayerStacking.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/services/Alerts.h"
#include "app/services/Status.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePoints.h"
#include "app/shapes/ShapeSelection.h"
#include "platform/os/endian.h"

using namespace bw::scriptcore;

namespace shape_selection_path {

constexpr int32_t kPointBits = kPointSelected | kPointHandlesShown;
constexpr int32_t kRecordPieceBytes = 32000;
constexpr int32_t kPathHeaderBytes = 12;
constexpr int32_t kMaxPathBytes = 100000000;
constexpr size_t kStringDataChars = 64;
constexpr size_t kDescribedPieceChars = 20;
// The script list's labels (string table 24) of the size and of the text.
constexpr int16_t kSizeLabel = 349;
constexpr int16_t kTextLabel = 350;
// A place in a list is printed as at most this; longer lists are not read.
constexpr int32_t kMaxIndex = 0x7FFF;

// The growable text of one build: a growth that fails spoils the build.
class PathText {
 public:
  void append(std::string_view s) {
    if (failed_) return;
    try {
      text_.append(s);
    } catch (const std::bad_alloc&) {
      failed_ = true;
    }
  }
  void append_number(int32_t n) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", n);
    append(digits);
  }
  void fail() { failed_ = true; }
  std::string finish() {
    append(text_.size() % 2 != 0 ? "~" : "~~");
    if (failed_) return {};
    return std::move(text_);
  }

 private:
  std::string text_;
  bool failed_ = false;
};

template <typename F>
void for_each_child(cruiser* container, F&& f) {
  ListLinks* head = container != nullptr ? child_list(container) : nullptr;
  if (head == nullptr) return;
  int32_t index = 0;
  for (ListLinks* l = head->next; l != head; l = l->next) f(floater_of(l), index++);
}

// The children of one container by index. Paths name them in ascending
// order, so each look-up walks on from the last one instead of from the
// head: reading a path stays linear in the number of layers.
class ChildCursor {
 public:
  explicit ChildCursor(cruiser* container)
      : head_(container != nullptr ? child_list(container) : nullptr) {
    if (head_ != nullptr) at_ = head_->next;
  }
  cruiser* at(int32_t index) {
    if (head_ == nullptr || index < 0) return nullptr;
    if (index < index_) {
      at_ = head_->next;
      index_ = 0;
    }
    while (at_ != head_ && index_ < index) {
      at_ = at_->next;
      ++index_;
    }
    return at_ != head_ ? floater_of(at_) : nullptr;
  }

 private:
  ListLinks* head_ = nullptr;
  ListLinks* at_ = nullptr;
  int32_t index_ = 0;
};

cruiser* child_at(cruiser* container, int32_t index) {
  return ChildCursor(container).at(index);
}

shape* member_at(shape* s, int32_t index) {
  shape* found = nullptr;
  int32_t i = 0;
  for_each_compound_member(s, [&](shape* m) {
    if (i++ == index) found = m;
  });
  return found;
}

bool is_shape(const cruiser* f) {
  return f != nullptr && f->kind == kFloaterShape;
}

// --- Building the full path ----------------------------------------------------

// The layers and members that hold selected things below them; kept aside
// instead of in the layers' flag words, which the compositor reads.
using Marks = std::unordered_set<const cruiser*>;

bool mark_full_shape(shape* s, Marks* marks) {
  bool marked = false;
  {
    ShapeUpdateLock lock(s);
    const ShapeOutlinePoint* p = shape_points(s);
    for (int16_t i = 0; p != nullptr && i < s->point_count && !marked; ++i)
      marked = (p[i].flags & kPointBits) != 0;
  }
  for_each_compound_member(s, [&](shape* m) {
    if (mark_full_shape(m, marks)) marked = true;
  });
  if (marked) marks->insert(s);
  return marked;
}

bool mark_full_container(cruiser* container, Marks* marks) {
  bool marked = false;
  for_each_child(container, [&](cruiser* c, int32_t) {
    bool child = false;
    if (is_container(c))
      child = mark_full_container(c, marks);
    else if (is_shape(c))
      child = mark_full_shape(static_cast<shape*>(c), marks);
    if (child || c->selected != 0) marked = true;
  });
  if (marked) marks->insert(container);
  return marked;
}

void print_full_shape(shape* s, const Marks& marks, PathText* out) {
  if (marks.count(s) == 0) return;
  bool all = true;
  bool any = false;
  std::string digits;
  {
    ShapeUpdateLock lock(s);
    const ShapeOutlinePoint* p = shape_points(s);
    for (int16_t i = 0; p != nullptr && i < s->point_count; ++i) {
      const int32_t bits = p[i].flags & kPointBits;
      if (bits != kPointBits) all = false;
      if (bits != 0) any = true;
      digits.push_back(char('0' + ((bits & kPointSelected) != 0 ? 1 : 0) +
                            ((bits & kPointHandlesShown) != 0 ? 2 : 0)));
    }
  }
  if (any) {
    out->append("{");
    out->append(all ? std::string_view("all+") : std::string_view(digits));
    out->append("}");
  }
  bool members = false;
  for_each_compound_member(s, [&](shape* m) {
    if (m->selected != 0 || marks.count(m) != 0) members = true;
  });
  if (!members) return;
  out->append("[");
  bool first = true;
  int32_t index = 0;
  for_each_compound_member(s, [&](shape* m) {
    const int32_t i = index++;
    if (m->selected == 0 && marks.count(m) == 0) return;
    if (!first) out->append(",");
    first = false;
    out->append_number(i);
    if (m->selected == 0) out->append("*");
    print_full_shape(m, marks, out);
  });
  out->append("]");
}

void print_full_container(cruiser* container, const Marks& marks, PathText* out) {
  if (marks.count(container) == 0) return;
  out->append("(");
  bool first = true;
  for_each_child(container, [&](cruiser* c, int32_t i) {
    if (c->selected == 0 && marks.count(c) == 0) return;
    if (!first) out->append(",");
    first = false;
    out->append_number(i);
    if (c->selected == 0) out->append("*");
    if (is_container(c))
      print_full_container(c, marks, out);
    else if (is_shape(c))
      print_full_shape(static_cast<shape*>(c), marks, out);
  });
  out->append(")");
}

// --- Building the item path ----------------------------------------------------

bool item_container(const cruiser* c) {
  return (c->kind == kFloaterGroup && c->expanded != 0) ||
         (c->kind == kFloaterPixel && is_container(c));
}

bool mark_item_container(cruiser* container, Marks* marks) {
  bool marked = false;
  for_each_child(container, [&](cruiser* c, int32_t) {
    const bool child = item_container(c) && mark_item_container(c, marks);
    if (c->selected != 0 || (child && c->kind != kFloaterPlugin)) marked = true;
  });
  if (marked) marks->insert(container);
  return marked;
}

void print_item_container(canvas* document, cruiser* container, const Marks& marks, PathText* out) {
  if (marks.count(container) == 0) return;
  out->append("(");
  bool first = true;
  for_each_child(container, [&](cruiser* c, int32_t i) {
    if (c->kind == kFloaterPlugin || (c->selected == 0 && marks.count(c) == 0)) return;
    if (!first) out->append(",");
    first = false;
    out->append_number(i);
    if (c->selected == 0) out->append("*");
    if (document->current_floater == c) out->append("#");
    if (item_container(c)) print_item_container(document, c, marks, out);
  });
  out->append(")");
}

// --- Reading ----------------------------------------------------------------------

enum class ReadError { kNone, kSyntax, kNotFound };

class PathReader {
 public:
  explicit PathReader(std::string_view text) : text_(text) {}

  bool peek(char c) const { return at_ < text_.size() && text_[at_] == c; }
  bool take(char c) {
    if (!peek(c)) return false;
    ++at_;
    return true;
  }
  bool digit() const { return at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9'; }
  // A decimal number, a leading '-' allowed when `sign`.
  bool number(int32_t* value, bool sign = false) {
    const bool negative = sign && take('-');
    if (!digit()) return syntax();
    int32_t n = 0;
    while (digit()) {
      n = n * 10 + (text_[at_++] - '0');
      if (n > kMaxIndex) return syntax();
    }
    *value = negative ? -n : n;
    return true;
  }
  // The separator after an entry: one comma and one blank after it.
  void separator() {
    if (take(',')) take(' ');
  }
  bool expect(char c) { return take(c) || syntax(); }
  bool syntax() {
    if (error == ReadError::kNone) error = ReadError::kSyntax;
    return false;
  }
  bool not_found() {
    if (error == ReadError::kNone) error = ReadError::kNotFound;
    return false;
  }
  bool starts_with(std::string_view s) const { return text_.substr(at_).starts_with(s); }
  void skip(size_t n) { at_ += n; }
  // Reports the alert for the error met to whoever reads the path (the
  // script player keeps it as the line's reason); false always.
  bool report() const {
    report_failure(Status::alert(error == ReadError::kNotFound ? kAlertNoSuchLayer
                                                               : kAlertUnreadableLayerPath));
    return false;
  }

  ReadError error = ReadError::kNone;

 private:
  std::string_view text_;
  size_t at_ = 0;
};

void set_point_bits(shape* s, int32_t index, int32_t bits) {
  shape_points(s)[index].flags |= bits;
}

bool read_full_shape(PathReader* r, shape* s) {
  if (r->take('{')) {
    ShapeUpdateLock lock(s);
    ShapeOutlinePoint* p = shape_points(s);
    const int16_t n = p != nullptr ? s->point_count : 0;
    if (r->starts_with("all")) {
      r->skip(3);
      const bool handles = r->take('+');
      // The closing copy too, so it stays equal to record 0.
      for (int16_t i = 0; i <= n && n > 0; ++i) {
        p[i].flags |= kPointSelected;
        if (handles)
          p[i].flags |= kPointHandlesShown;
        else
          p[i].flags &= ~kPointHandlesShown;
      }
      if (!r->expect('}')) return false;
    } else {
      int32_t i = 0;
      while (!r->take('}')) {
        int32_t bits = 0;
        if (r->take('0'))
          bits = 0;
        else if (r->take('1'))
          bits = kPointSelected;
        else if (r->take('2'))
          bits = kPointHandlesShown;
        else if (r->take('3'))
          bits = kPointBits;
        else
          return r->syntax();
        if (i >= n) return r->not_found();
        set_point_bits(s, i++, bits);
      }
      if (n > 0) rewrite_closing_copy(s);
    }
  }
  if (!r->take('[')) return true;
  while (r->digit()) {
    int32_t index = 0;
    if (!r->number(&index)) return false;
    shape* m = member_at(s, index);
    if (m == nullptr) return r->not_found();
    if (!r->take('*')) m->selected = 1;
    if (!read_full_shape(r, m)) return false;
    r->separator();
  }
  return r->expect(']');
}

bool read_full_container(PathReader* r, canvas* document, cruiser* container) {
  if (!r->expect('(')) return false;
  ChildCursor children(container);
  while (r->digit()) {
    int32_t index = 0;
    if (!r->number(&index)) return false;
    cruiser* c = children.at(index);
    if (c == nullptr) return r->not_found();
    invalidate_layer(document, c);
    if (!r->take('*')) c->selected = 1;
    if (is_container(c) && r->peek('(')) {
      if (!read_full_container(r, document, c)) return false;
    } else if (is_shape(c)) {
      if (!read_full_shape(r, static_cast<shape*>(c))) return false;
    }
    r->separator();
  }
  return r->expect(')');
}

struct ItemRead {
  bool all_cpts = false;
  bool first_selected = false;
  bool current_given = false;
};

bool read_item_container(PathReader* r, canvas* document, cruiser* container, ItemRead* state) {
  if (!r->expect('(')) return false;
  ChildCursor children(container);
  while (r->digit()) {
    int32_t index = 0;
    if (!r->number(&index)) return false;
    cruiser* c = children.at(index);
    if (c == nullptr) return r->not_found();
    invalidate_layer(document, c);
    if (!r->take('*')) {
      c->selected = 1;
      if (!state->first_selected) {
        state->first_selected = true;
        if (!state->current_given) SetCurrentFloater(document, c);
      }
      if (state->all_cpts && is_shape(c)) select_all_shape_points(c);
    }
    if (r->take('#')) {
      state->current_given = true;
      SetCurrentFloater(document, c);
      const auto* l = (c->kind == kFloaterPixel || c->kind == kFloaterWaterColour)
                          ? dynamic_cast<const layer*>(c)
                          : nullptr;
      document->current_layer_options[0] = l != nullptr ? l->masking_options[0] : 0;
      document->current_layer_options[1] = l != nullptr ? l->masking_options[1] : 0;
    }
    if (item_container(c) && r->peek('(')) {
      if (!read_item_container(r, document, c, state)) return false;
    }
    r->separator();
  }
  return r->expect(')');
}

// --- Point references --------------------------------------------------------------

constexpr uint16_t kMemberStep = 0x8000;

// The steps down to `target`; false when it is not there or lies deeper than
// the steps can hold (*too_deep then set).
bool find_member_way(shape* s, const shape* target, std::vector<uint16_t>* way, bool* too_deep) {
  int32_t index = 0;
  bool found = false;
  for_each_compound_member(s, [&](shape* m) {
    const int32_t i = index++;
    if (found || *too_deep) return;
    if (way->size() >= size_t(kPointReferenceLevels) || i > kMaxIndex) {
      *too_deep = true;
      return;
    }
    way->push_back(uint16_t(i) | kMemberStep);
    if (m == target || find_member_way(m, target, way, too_deep))
      found = true;
    else
      way->pop_back();
  });
  return found;
}

bool find_layer_way(cruiser* container, const shape* target, std::vector<uint16_t>* way,
                    bool* too_deep) {
  bool found = false;
  for_each_child(container, [&](cruiser* c, int32_t i) {
    if (found || *too_deep) return;
    if (way->size() >= size_t(kPointReferenceLevels) || i > kMaxIndex) {
      *too_deep = true;
      return;
    }
    way->push_back(uint16_t(i));
    if (c == target)
      found = true;
    else if (is_container(c))
      found = find_layer_way(c, target, way, too_deep);
    else if (is_shape(c))
      found = find_member_way(static_cast<shape*>(c), target, way, too_deep);
    if (!found) way->pop_back();
  });
  return found;
}

// --- Records ------------------------------------------------------------------------

void append_be(std::vector<uint8_t>* out, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out->push_back(uint8_t(v >> (8 * i)));
}

// The size and text of a stored record; false when its lengths disagree.
bool stored_text(const uint8_t* bytes, size_t size, std::string_view* text) {
  if (size < size_t(kPathHeaderBytes)) return false;
  const int32_t n = int32_t(bw::platform::LoadBE32(bytes + 8));
  if (n < 0 || n > kMaxPathBytes || size_t(n) > size - kPathHeaderBytes) return false;
  *text = std::string_view(reinterpret_cast<const char*>(bytes + kPathHeaderBytes), size_t(n));
  return true;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}
bool is_line_end(char c) {
  return c == '\r' || c == '\n';
}

bool parse_path_record(ScriptLineContext* line, int16_t type, bool can_flag,
                       std::vector<uint8_t>* records) {
  std::string word = next_line_word(line);
  bool flag = false;
  if (can_flag && word == "all_cpts") {
    flag = true;
    word = next_line_word(line);
  }
  if (word.empty()) return fail_script_line(line, ScriptTextError::kNoKeyword);
  if (word != "size") return fail_script_line(line, ScriptTextError::kOtherKeyword);
  const std::string number = next_line_word(line);
  if (number.empty()) return fail_script_line(line, ScriptTextError::kLineEndedEarly);
  char* end = nullptr;
  const long size = std::strtol(number.c_str(), &end, 10);
  if (end == number.c_str() || *end != 0)
    return fail_script_line(line, ScriptTextError::kNotANumber);
  if (size < 0 || size > kMaxPathBytes) return fail_script_line(line, ScriptTextError::kOutOfRange);
  if (!next_line_word(line).empty()) return fail_script_line(line, ScriptTextError::kTextLeft);
  std::string text;
  while (text.size() < size_t(size)) {
    std::string data;
    if (!line->next_line || !line->next_line(&data))
      return fail_script_line(line, ScriptTextError::kScriptEnded);
    size_t at = 0;
    while (at < data.size() && is_blank(data[at])) ++at;
    const size_t word_start = at;
    while (at < data.size() && !is_blank(data[at]) && !is_line_end(data[at])) ++at;
    const std::string_view keyword(data.data() + word_start, at - word_start);
    if (keyword.empty()) return fail_script_line(line, ScriptTextError::kNoWord);
    if (keyword != "string_data") return fail_script_line(line, ScriptTextError::kWrongKeyword);
    while (at < data.size() && is_blank(data[at])) ++at;
    for (;;) {
      if (at >= data.size() || static_cast<unsigned char>(data[at]) < 0x20)
        return fail_script_line(line, ScriptTextError::kControlCharacter);
      text.push_back(data[at++]);
      while (at < data.size() && is_blank(data[at])) ++at;
      if (text.size() == size_t(size)) break;
      if (at >= data.size() || is_line_end(data[at])) break;
    }
    if (text.size() == size_t(size) && at < data.size() && !is_line_end(data[at]))
      return fail_script_line(line, ScriptTextError::kTextLeft);
  }
  write_selection_path_record(records, text, type, flag);
  return true;
}

bool parse_full_path(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  return parse_path_record(line, kRecordFullSelectionPath, false, records);
}
bool parse_item_path(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  return parse_path_record(line, kRecordItemSelectionPath, true, records);
}

bool print_path_record(const uint8_t* bytes, size_t size, const char* name,
                       std::vector<std::string>* lines) {
  std::string_view text;
  if (!stored_text(bytes, size, &text)) return false;
  const bool flag = (bw::platform::LoadBE16(bytes + 2) & 1) != 0;
  char first[96];
  std::snprintf(first, sizeof first, "%s %ssize %d", name, flag ? "all_cpts " : "",
                int32_t(text.size()));
  lines->emplace_back(first);
  for (size_t i = 0; i < text.size(); i += kStringDataChars)
    lines->push_back("  string_data  " + std::string(text.substr(i, kStringDataChars)));
  return true;
}

bool print_full_path(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  return print_path_record(bytes, size, "full_selection_path", lines);
}
bool print_item_path(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  return print_path_record(bytes, size, "item_selection_path", lines);
}

// The size, then the text in pieces of 20 characters: the script list's
// rows hold no more. (Only shorter texts of record 217 were described
// before; its longer ones are given the pieces of record 218.)
bool describe_path_record(const uint8_t* bytes, size_t size, int32_t base) {
  std::string_view text;
  if (!stored_text(bytes, size, &text)) return false;
  const auto describe = &describe_document_field;
  ScriptFieldDescription count;
  count.kind = kFieldInteger32;
  count.label = kSizeLabel;
  count.position = base + 8;
  count.size = 4;
  count.minimum = 1;
  count.maximum = kMaxPathBytes;
  describe(count);
  for (size_t at = 0; at < text.size(); at += kDescribedPieceChars) {
    ScriptFieldDescription piece;
    piece.kind = kFieldBlock;
    piece.label = kTextLabel;
    piece.position = base + kPathHeaderBytes + int32_t(at);
    piece.size = int32_t(std::min(kDescribedPieceChars, text.size() - at));
    describe(piece);
  }
  return true;
}

bool play_full_path(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  std::string_view text;
  if (!stored_text(bytes, size, &text)) return false;
  // Recorded again, so a script played while recording keeps the command.
  write_selection_path_record(nullptr, text, kRecordFullSelectionPath, false);
  return apply_full_selection_path(text);
}

bool play_item_path(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  std::string_view text;
  if (!stored_text(bytes, size, &text)) return false;
  const bool flag = (bw::platform::LoadBE16(bytes + 2) & 1) != 0;
  if (canvas* document = get_current_picture()) SetCurrentFloater(document, nullptr);
  write_selection_path_record(nullptr, text, kRecordItemSelectionPath, flag);
  return apply_item_selection_path(text, flag);
}

}  // namespace shape_selection_path

namespace ssp = shape_selection_path;

std::string build_layer_reference(const cruiser* place, bool list_head) {
  canvas* document = get_current_picture();
  const std::vector<uint8_t> path = write_layer_path(document, place, list_head);
  return std::string(path.begin(), path.end());
}

cruiser* resolve_layer_reference(std::string_view text, bool* list_head) {
  int16_t alert = 0;
  cruiser* place =
      resolve_layer_path(get_current_picture(), reinterpret_cast<const uint8_t*>(text.data()),
                         text.size(), list_head, &alert);
  if (place == nullptr) report_failure(Status::alert(alert != 0 ? alert : kAlertNoSuchLayer));
  return place;
}

std::string build_full_selection_path() {
  ssp::PathText out;
  if (canvas* document = get_current_picture()) {
    ssp::Marks marks;
    ssp::mark_full_container(document, &marks);
    ssp::print_full_container(document, marks, &out);
  }
  return out.finish();
}

bool apply_full_selection_path(std::string_view text) {
  canvas* document = get_current_picture();
  if (document == nullptr) return false;
  deselect_all_shape_points();
  deselect_all_layers(document);
  if (text.starts_with("~")) return true;
  ssp::PathReader reader(text);
  if (!ssp::read_full_container(&reader, document, document) || !reader.expect('~'))
    return reader.report();
  return true;
}

std::string build_item_selection_path() {
  canvas* document = get_current_picture();
  if (document == nullptr) return {};
  ssp::PathText out;
  ssp::Marks marks;
  ssp::mark_item_container(document, &marks);
  ssp::print_item_container(document, document, marks, &out);
  return out.finish();
}

bool apply_item_selection_path(std::string_view text, bool all_cpts) {
  canvas* document = get_current_picture();
  if (document == nullptr) return false;
  SetCurrentFloater(document, nullptr);
  deselect_all_layers(document);
  if (all_cpts) deselect_all_shape_points();
  if (!text.starts_with("~")) {
    ssp::PathReader reader(text);
    ssp::ItemRead state;
    state.all_cpts = all_cpts;
    if (!ssp::read_item_container(&reader, document, document, &state) || !reader.expect('~'))
      return reader.report();
  }
  rebuild_channel_list();
  update_layer_commands(true);
  scroll_layer_list_to_current(document);
  update_document_menus();
  return true;
}

std::string build_point_reference(const shape* target, int16_t a, int16_t b) {
  canvas* document = get_current_picture();
  if (document == nullptr || target == nullptr) return {};
  std::vector<uint16_t> way;
  way.reserve(kPointReferenceLevels);
  bool too_deep = false;
  // Compound members nest through shape data records without a limit; a
  // way deeper than the steps can hold gets no reference at all.
  if (!ssp::find_layer_way(document, target, &way, &too_deep) || too_deep) return {};
  ssp::PathText out;
  for (const uint16_t step : way) {
    out.append((step & ssp::kMemberStep) != 0 ? ":" : "/");
    out.append_number(step & ~ssp::kMemberStep);
  }
  char tail[32];
  std::snprintf(tail, sizeof tail, ";%d.%d", a, b);
  out.append(tail);
  return out.finish();
}

bool resolve_point_reference(std::string_view text, shape** target, int16_t* a, int16_t* b) {
  *target = nullptr;
  *a = -1;
  *b = -1;
  canvas* document = get_current_picture();
  ssp::PathReader r(text);
  cruiser* container = document;
  shape* reached = nullptr;
  bool stepped = false;
  while (reached == nullptr && r.take('/')) {
    stepped = true;
    int32_t index = 0;
    if (!r.number(&index)) return r.report();
    cruiser* c = ssp::child_at(container, index);
    if (c == nullptr) {
      r.not_found();
      return r.report();
    }
    if (ssp::is_shape(c))
      reached = static_cast<shape*>(c);
    else if (is_container(c))
      container = c;
    else if (!r.peek('/'))
      break;
    else {
      r.not_found();
      return r.report();
    }
  }
  if (!stepped) {
    r.syntax();
    return r.report();
  }
  while (reached != nullptr && r.take(':')) {
    int32_t index = 0;
    if (!r.number(&index)) return r.report();
    reached = ssp::member_at(reached, index);
    if (reached == nullptr) {
      r.not_found();
      return r.report();
    }
  }
  int32_t first = 0;
  int32_t second = 0;
  if (!r.expect(';') || !r.number(&first, true) || !r.expect('.') || !r.number(&second, true) ||
      !r.expect('~'))
    return r.report();
  if (reached == nullptr) {
    r.not_found();
    return r.report();
  }
  *target = reached;
  *a = int16_t(first);
  *b = int16_t(second);
  return true;
}

void write_selection_path_record(std::vector<uint8_t>* out, std::string_view text, int16_t type,
                                 bool flag) {
  const auto n = int32_t(text.size());
  // Stored records keep an even length; the pad follows the counted text.
  const int32_t pad = n % 2;
  const int32_t length = n + ssp::kPathHeaderBytes + pad;
  if (out != nullptr) {
    ssp::append_be(out, uint16_t(type), 2);
    ssp::append_be(out, flag ? 1 : 0, 2);
    ssp::append_be(out, uint32_t(length), 4);
    ssp::append_be(out, uint32_t(n), 4);
    out->insert(out->end(), text.begin(), text.end());
    if (pad != 0) out->push_back(0);
    return;
  }
  const auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(type, flag ? 1 : 0, length);
  write(&n, 4, 3);
  for (int32_t at = 0; at < n; at += ssp::kRecordPieceBytes)
    write(text.data() + at, std::min(ssp::kRecordPieceBytes, n - at), 0);
  if (pad != 0) {
    const uint8_t zero = 0;
    write(&zero, 1, 0);
  }
}

void record_full_selection_path() {
  if (get_current_picture() == nullptr) return;
  const std::string text = build_full_selection_path();
  if (!text.empty()) write_selection_path_record(nullptr, text, kRecordFullSelectionPath, false);
}

void record_shape_selection_path() {
  const std::string text = build_item_selection_path();
  if (!text.empty()) write_selection_path_record(nullptr, text, kRecordItemSelectionPath, false);
}

void register_selection_path_commands() {
  ScriptCommandDecl full = script_command(kRecordFullSelectionPath);
  full.entries.parse = &ssp::parse_full_path;
  full.entries.print = &ssp::print_full_path;
  full.entries.describe = &ssp::describe_path_record;
  full.entries.play = &ssp::play_full_path;
  register_script_command_decl(full);
  ScriptCommandDecl item = script_command(kRecordItemSelectionPath);
  item.entries.parse = &ssp::parse_item_path;
  item.entries.print = &ssp::print_item_path;
  item.entries.describe = &ssp::describe_path_record;
  item.entries.play = &ssp::play_item_path;
  register_script_command_decl(item);
}
