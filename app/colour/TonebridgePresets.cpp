#include "app/colour/TonebridgePresets.h"

#include <algorithm>
#include <array>

#include "app/services/Alerts.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "app/tools/StrokeLibrary.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TextEncoding.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"

namespace tonebridge_presets_detail {

namespace pf = bw::platform;

constexpr int16_t kNameItem = 3;
constexpr int16_t kListItem = 4;
constexpr size_t kNameLimit = 31;  // bytes of the stored name

struct History {
  std::array<TonebridgeFormula, kTonebridgeHistorySize> ring;
  int write = 0;
  int count = 0;
  int cursor = 0;
  int oldest = 0;
  int newest = 0;
};
History& history() {
  static History h;
  return h;
}

int wrap(int i) {
  return ((i % kTonebridgeHistorySize) + kTonebridgeHistorySize) % kTonebridgeHistorySize;
}

std::string stored_name(const std::string& utf8) {
  std::string s = WStringToSystemString(UTF8ToWString(utf8));
  if (s.size() > kNameLimit) s.resize(kNameLimit);
  return s;
}

std::string display_name(const TVXString& name) {
  return WStringToUTF8(TVXStringToWString(name));
}

TVXResource* find_preset(TVXResourceMap* map, const std::string& name, bool load) {
  TVXResource* r = nullptr;
  if (map->GetByName(kTonebridgePresetType, stored_resource_name(name), &r, load) != kVXNoErr)
    return nullptr;
  return r;
}

}  // namespace tonebridge_presets_detail

using namespace tonebridge_presets_detail;

void tonebridge_terminate_formula(TonebridgeFormula* formula) {
  if (!formula->empty() && formula->back().code == kToneEnd) return;
  TonebridgeToken end;
  end.code = kToneEnd;
  end.palette = 1;
  formula->push_back(end);
}

void tonebridge_clear_formula(TonebridgeFormula* formula) {
  formula->clear();
}

void tonebridge_clear_selection(TonebridgeFormula* formula) {
  for (TonebridgeToken& t : *formula) t.selected = 0;
}

void tonebridge_history_push(const TonebridgeFormula& formula) {
  if (formula.empty()) return;
  History& h = history();
  TonebridgeFormula& slot = h.ring[size_t(h.write)];
  slot = formula;
  tonebridge_clear_selection(&slot);
  h.write = wrap(h.write + 1);
  h.count = std::min(h.count + 1, kTonebridgeHistorySize);
}

void tonebridge_reset_history_cursor() {
  History& h = history();
  h.oldest = wrap(h.write - h.count);
  h.newest = wrap(h.write - 1);
  h.cursor = h.newest;
}

void tonebridge_history_recall(TonebridgeFormula* formula) {
  History& h = history();
  if (h.count == 0) return;
  std::swap(*formula, h.ring[size_t(h.cursor)]);
  h.cursor = h.cursor == h.oldest ? h.newest : wrap(h.cursor - 1);
  if (!formula->empty() && formula->back().code == kToneEnd) formula->pop_back();
  tonebridge_clear_selection(formula);
}

int tonebridge_history_count() {
  return history().count;
}

const TonebridgeFormula& tonebridge_history_entry(int age) {
  const History& h = history();
  return h.ring[size_t(wrap(h.write - 1 - age))];
}

void reset_tonebridge_history_for_tests() {
  history() = History{};
}

std::vector<uint8_t> encode_tonebridge_preset(const TonebridgeFormula& formula) {
  std::vector<uint8_t> out(2 + kTonebridgeTokenBytes * formula.size(), 0);
  pf::StoreLE16(out.data(), uint16_t(formula.size()));
  uint8_t* p = out.data() + 2;
  for (const TonebridgeToken& t : formula) {
    p[8] = t.selected;
    p[9] = t.palette;
    pf::StoreLE16(p + 10, uint16_t(t.code));
    pf::StoreLE16(p + 12, uint16_t(t.value));
    const std::string name = stored_name(t.name);
    p[14] = uint8_t(name.size());
    std::copy(name.begin(), name.end(), p + 15);
    p += kTonebridgeTokenBytes;
  }
  return out;
}

bool decode_tonebridge_preset(const uint8_t* data, size_t size, TonebridgeFormula* out) {
  if (data == nullptr || size < 2) return false;
  const int16_t count = int16_t(pf::LoadLE16(data));
  if (count < 0 || size != 2 + kTonebridgeTokenBytes * size_t(count)) return false;
  TonebridgeFormula tokens;
  const uint8_t* p = data + 2;
  for (int16_t k = 0; k < count; ++k, p += kTonebridgeTokenBytes) {
    TonebridgeToken t;
    t.palette = p[9];
    t.code = int16_t(pf::LoadLE16(p + 10));
    t.value = int16_t(pf::LoadLE16(p + 12));
    const size_t length = std::min<size_t>(p[14], kNameLimit);
    t.name = WStringToUTF8(SystemStringToWString(std::string(p + 15, p + 15 + length)));
    tokens.push_back(std::move(t));
  }
  out->insert(out->end(), tokens.begin(), tokens.end());
  return true;
}

bool tonebridge_save_preset(const TonebridgeFormula& formula, const std::string& name) {
  TVXResourceMap* map = stroke_settings_map();
  if (map == nullptr || name.empty()) return false;
  TVXResource* old = find_preset(map, name, false);
  if (old != nullptr && run_caution_alert(kTonebridgeReplacePresetAlert) == 2) {
    old->Release();
    return false;
  }
  const std::vector<uint8_t> data = encode_tonebridge_preset(formula);
  // The new preset is written before the old one goes: a failed write
  // keeps the preset that was there.
  const bool saved =
      put_resource_bytes(map, kTonebridgePresetType, map->UniqueId(kTonebridgePresetType),
                         stored_resource_name(name), data.data(), uint32_t(data.size())) &&
      map->Update() == kVXNoErr;
  if (old != nullptr) {
    if (saved) {
      map->Remove(old);
      old->Release();
      map->Update();
    } else {
      old->Release();
    }
  }
  return saved;
}

std::vector<std::string> tonebridge_preset_names() {
  std::vector<std::string> names;
  TVXResourceMap* map = stroke_settings_map();
  if (map == nullptr) return names;
  const int32_t n = map->CountOf(kTonebridgePresetType);
  for (int32_t i = 1; i <= n; ++i) {
    TVXResource* r = nullptr;
    if (map->GetByIndex(kTonebridgePresetType, i, &r, false) != kVXNoErr || r == nullptr) continue;
    names.push_back(display_name(r->Name()));
    r->Release();
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool tonebridge_load_preset(const std::string& name, TonebridgeFormula* formula) {
  TVXResourceMap* map = stroke_settings_map();
  if (map == nullptr) return false;
  TVXResource* r = find_preset(map, name, true);
  if (r == nullptr) return false;
  const auto* bytes = static_cast<const uint8_t*>(r->Data());
  TonebridgeFormula loaded;
  const bool ok = decode_tonebridge_preset(bytes, bytes != nullptr ? r->Size() : 0, &loaded);
  r->Release();
  if (!ok) return false;
  tonebridge_history_push(*formula);
  *formula = std::move(loaded);
  tonebridge_reset_history_cursor();
  return true;
}

bool tonebridge_save_preset_dialog(const TonebridgeFormula& formula) {
  std::string name = localized_string_or(1, 6, "Untitled").UTF8CString();
  if (!Quarn::Brushwerk::Tools::ask_preset_name(kTonebridgeSaveDialog, &name)) return false;
  return tonebridge_save_preset(formula, name);
}

bool tonebridge_load_preset_dialog(TonebridgeFormula* formula) {
  pf::ModalDialog dialog;
  dialog.resource_id = kTonebridgeLoadDialog;
  pf::DialogChoice list;
  list.number = kListItem;
  list.texts = tonebridge_preset_names();
  dialog.choices.push_back(list);
  const pf::ModalDialogResult result = pf::RunModalDialog(dialog);
  if (result == pf::ModalDialogResult::kUnavailable) {
    show_alert(kTonebridgeNoLoadDialogAlert);
    return false;
  }
  if (result != pf::ModalDialogResult::kConfirmed) return false;
  const pf::DialogChoice* chosen = dialog.FindChoice(kListItem);
  if (chosen == nullptr || chosen->chosen < 0 || size_t(chosen->chosen) >= chosen->texts.size())
    return false;
  return tonebridge_load_preset(chosen->texts[size_t(chosen->chosen)], formula);
}
