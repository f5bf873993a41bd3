#include "app/services/NumberedDialogs.h"

#include <string>
#include <vector>

#include "foundation/TextEncoding.h"
#include "foundation/VXResourceFiles.h"
#include "foundation/VXToolbox.h"
#include "platform/os/endian.h"

namespace bp = bw::platform;

namespace numbered_dialogs_detail {

constexpr uint32_t kDialogType = 0x444C4F47;    // 'DLOG'
constexpr uint32_t kItemListType = 0x4449544C;  // 'DITL'
constexpr size_t kTitleOffset = 20;
constexpr uint8_t kDisabledBit = 0x80;

bool load_bytes(uint32_t type, int16_t id, std::vector<uint8_t>* out) {
  bp::Handle h = GetResource(type, id);
  if (h == nullptr) return false;
  const auto* b = reinterpret_cast<const uint8_t*>(*h);
  out->assign(b, b + bp::GetHandleSize(h));
  ReleaseResource(h);
  return true;
}

std::string system_text(const uint8_t* bytes, size_t length) {
  return WStringToUTF8(
      SystemStringToWString(std::string(reinterpret_cast<const char*>(bytes), length)));
}

// The item list's type bytes (the disabled bit aside) and the kinds they
// are shown as; a type not listed (a picture, an icon) is left out.
struct ItemType {
  uint8_t type;
  bp::DialogItemKind kind;
};
constexpr ItemType kItemTypes[] = {
    {0, bp::DialogItemKind::kUserItem},  // drawn by the application
    {4, bp::DialogItemKind::kButton},     {5, bp::DialogItemKind::kCheckBox},
    {6, bp::DialogItemKind::kCheckBox},  // a radio button
    {8, bp::DialogItemKind::kStaticText}, {16, bp::DialogItemKind::kEditText},
};

bool item_kind(uint8_t type, bp::DialogItemKind* kind) {
  for (const ItemType& t : kItemTypes)
    if (t.type == (type & ~kDisabledBit)) {
      *kind = t.kind;
      return true;
    }
  return false;
}

}  // namespace numbered_dialogs_detail

bool load_numbered_dialog(int16_t id, bp::ModalDialog* dialog) {
  namespace nd = numbered_dialogs_detail;
  std::vector<uint8_t> list;
  if (!nd::load_bytes(nd::kItemListType, id, &list) || list.size() < 2) return false;
  dialog->resource_id = id;
  dialog->items.clear();
  std::vector<uint8_t> templ;
  if (nd::load_bytes(nd::kDialogType, id, &templ) && templ.size() > nd::kTitleOffset &&
      nd::kTitleOffset + 1 + templ[nd::kTitleOffset] <= templ.size())
    dialog->title = nd::system_text(&templ[nd::kTitleOffset + 1], templ[nd::kTitleOffset]);
  const int count = bp::LoadBE16(list.data()) + 1;
  size_t at = 2;
  for (int n = 1; n <= count; ++n) {
    // A list cut short is refused rather than shown with items missing.
    if (at + 14 > list.size()) return false;
    const size_t length = list[at + 13];
    if (at + 14 + length > list.size()) return false;
    bp::DialogItemKind kind{};
    if (nd::item_kind(list[at + 12], &kind)) {
      bp::DialogItem item =
          bp::make_dialog_item(int16_t(n), kind, nd::system_text(&list[at + 14], length));
      item.enabled = (list[at + 12] & nd::kDisabledBit) == 0;
      item.radio = (list[at + 12] & ~nd::kDisabledBit) == 6;
      const auto top = int16_t(bp::LoadBE16(&list[at + 4]));
      const auto left = int16_t(bp::LoadBE16(&list[at + 6]));
      const auto bottom = int16_t(bp::LoadBE16(&list[at + 8]));
      const auto right = int16_t(bp::LoadBE16(&list[at + 10]));
      item.bounds = {left, top, right, bottom};
      dialog->items.push_back(std::move(item));
    }
    at += 14 + length + (length & 1);
  }
  return true;
}

void set_radio_group(bp::ModalDialog& dialog, int16_t first, int16_t last, int16_t chosen) {
  for (int16_t i = first; i <= last; ++i)
    if (bp::DialogItem* item = dialog.Find(i)) {
      item->checked = i == chosen;
      item->radio = true;
    }
}

int16_t radio_group_choice(const bp::ModalDialog& dialog, int16_t first, int16_t last,
                           int16_t fallback) {
  for (int16_t i = first; i <= last; ++i)
    if (const bp::DialogItem* item = dialog.Find(i); item != nullptr && item->checked) return i;
  return fallback;
}
