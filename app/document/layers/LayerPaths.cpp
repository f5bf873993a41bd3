#include "app/document/layers/LayerPaths.h"

#include <string>

#include "app/document/layers/LayerControls.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/selection/MaskChannels.h"

namespace {

constexpr uint8_t kPicture = 0x5E;   // '^'
constexpr uint8_t kListHead = 0x40;  // '@'
// No floater list is this long; a longer index is unreadable.
constexpr int32_t kMaxIndex = 0x7FFF;

cruiser* child_at(cruiser* container, int32_t index) {
  ListLinks* head = container != nullptr ? child_list(container) : nullptr;
  if (head == nullptr) return nullptr;
  for (ListLinks* l = head->next; l != head; l = l->next)
    if (index-- == 0) return floater_of(l);
  return nullptr;
}

// A recursive-descent reader of the parenthesised form. A list inside a
// floater that is not there still has its syntax checked, so that an
// unreadable text is told apart from one that names nothing.
class PathReader {
 public:
  PathReader(const uint8_t* text, size_t size) : text_(text), size_(size) {}

  // Reads the text from the first byte; false when it is not a layer path.
  bool read(cruiser* document) {
    if (!list(document)) return false;
    return ending();
  }
  // The last byte: one tilde or more, then only zero bytes.
  bool ending() {
    if (!take('~')) return false;
    while (take('~')) {
    }
    while (at_ < size_ && text_[at_] == 0) ++at_;
    return at_ == size_;
  }
  size_t at_ = 0;
  int32_t unstarred = 0;
  bool names_nothing = false;
  cruiser* found = nullptr;

 private:
  bool peek(uint8_t c) const { return at_ < size_ && text_[at_] == c; }
  bool take(uint8_t c) {
    if (!peek(c)) return false;
    ++at_;
    return true;
  }
  bool list(cruiser* container) {
    if (!take('(')) return false;
    for (;;) {
      int32_t index = 0;
      const size_t first = at_;
      while (at_ < size_ && text_[at_] >= '0' && text_[at_] <= '9') {
        index = index * 10 + (text_[at_] - '0');
        if (index > kMaxIndex) return false;
        ++at_;
      }
      if (at_ == first) return false;
      const bool starred = take('*');
      cruiser* child = child_at(container, index);
      if (child == nullptr) names_nothing = true;
      if (peek('(')) {
        if (child != nullptr && child_list(child) == nullptr) names_nothing = true;
        if (!list(child)) return false;
      }
      if (!starred) {
        ++unstarred;
        found = child;
      }
      if (!take(',')) break;
      take(' ');
    }
    return take(')');
  }

  const uint8_t* text_;
  size_t size_;
};

// The way from root down to the floater: the child indices at each level.
bool find_way(cruiser* root, const cruiser* floater, std::vector<int32_t>* way) {
  ListLinks* head = child_list(root);
  if (head == nullptr) return false;
  int32_t index = 0;
  for (ListLinks* l = head->next; l != head; l = l->next, ++index) {
    cruiser* f = floater_of(l);
    way->push_back(index);
    if (f == floater || find_way(f, floater, way)) return true;
    way->pop_back();
  }
  return false;
}

void append_text(std::vector<uint8_t>* out, const std::string& text) {
  out->insert(out->end(), text.begin(), text.end());
}

}  // namespace

cruiser* resolve_layer_path(canvas* document, const uint8_t* path, size_t size, bool* list_head,
                            int16_t* alert) {
  if (list_head != nullptr) *list_head = false;
  if (alert != nullptr) *alert = 0;
  auto fail = [&](int16_t n) -> cruiser* {
    if (alert != nullptr) *alert = n;
    return nullptr;
  };
  if (path == nullptr || size == 0) return fail(kAlertUnreadableLayerPath);
  if (path[0] == kPicture || path[0] == kListHead) {
    // The single-character forms may carry the same ending as the others.
    PathReader rest(path, size);
    rest.at_ = 1;
    const bool bare = size == 1 || rest.ending();
    if (!bare) return fail(kAlertUnreadableLayerPath);
    if (document == nullptr) return fail(kAlertNoSuchLayer);
    if (path[0] == kListHead && list_head != nullptr) *list_head = true;
    return document;
  }
  PathReader reader(path, size);
  if (!reader.read(document) || reader.unstarred > 1) return fail(kAlertUnreadableLayerPath);
  if (document == nullptr || reader.unstarred == 0 || reader.names_nothing ||
      reader.found == nullptr)
    return fail(kAlertNoSuchLayer);
  return reader.found;
}

std::vector<uint8_t> write_layer_path(canvas* document, const cruiser* floater, bool list_head) {
  std::vector<uint8_t> out;
  if (document == nullptr) return out;
  if (list_head || floater == document) {
    out.push_back(list_head ? kListHead : kPicture);
  } else {
    std::vector<int32_t> way;
    if (floater == nullptr || !find_way(document, floater, &way)) return out;
    for (size_t level = 0; level < way.size(); ++level) {
      append_text(&out, "(" + std::to_string(way[level]));
      if (level + 1 < way.size()) out.push_back('*');
    }
    out.insert(out.end(), way.size(), ')');
  }
  out.push_back('~');
  // Recorded paths keep an even length.
  if (out.size() % 2 != 0) out.push_back('~');
  return out;
}

bool select_layer_by_name(const TVXStringUTF8& name) {
  canvas* document = get_current_picture();
  if (document == nullptr) return false;
  cruiser* named = nullptr;
  if (name.Length() > 0) {
    for_each_layer_and_group(document, [&](cruiser* f) {
      if (named == nullptr && f->name == name) named = f;
    });
    if (named == nullptr) return false;
  }
  SetCurrentFloater(document, nullptr);
  clear_selected_in_tree(document);
  if (named != nullptr) {
    named->selected = 1;
    SetCurrentFloater(document, named);
  }
  rebuild_channel_list();
  update_layer_commands(true);
  return true;
}
