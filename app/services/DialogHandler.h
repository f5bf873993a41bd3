// The base of the object-style modal dialogs: a handler owns one older
// dialog, occupies its window's reference constant, runs the modal loop and
// turns the events into calls of its virtual operations. Subclasses supply
// HandleEvent, Accept and Cancel and react to Notify, SetValue and GetValue.
//
// Keys of the loop: Return gives OK when Return accepts (the default),
// Enter always; both end the dialog only while OK is enabled and Accept
// answers true. Escape cancels even with OK disabled. Delete never reaches
// the dialog. FilterKey sees every key first and may take it.
//
// Reference constant: the dialog pop-ups keep their chain in the same
// window field. The handler saves the chain while it holds the field;
// LendRefCon puts the chain back around every call into the pop-up
// services and TakeRefCon takes the field again.
//
// Bound items: picture radio buttons and control radio buttons in radio
// groups, number fields bound to a 16.16 value with a range (percent mode
// below a maximum of 10.0), group boxes titled by the next item, and tab
// strips whose pages are item ranges. Notifications: 'chrd' (a radio
// group's selection changed), 'dbck' (a picture button double-clicked),
// 'chtb' (another tab chosen).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/services/LegacyDialog.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/qd.h"
#include "platform/toolbox/window.h"

class CDialogHandler;

inline constexpr uint32_t kNotifyRadioChanged = 0x63687264;  // 'chrd'
inline constexpr uint32_t kNotifyDoubleClick = 0x6462636B;   // 'dbck'
inline constexpr uint32_t kNotifyTabChanged = 0x63687462;    // 'chtb'

// An item moved this far right (or further) is hidden: it is neither drawn
// nor hit.
inline constexpr int16_t kHiddenItemOffset = 8192;

enum class BoundKind : int32_t {
  kPictureRadio = 0,
  kControlRadio = 1,
  kNamed = 2,
  kSlider = 3,
  kNumberField = 4,
  kGroupBox = 5,
  kTabStrip = 6,
};

// Owned by the caller; joins its members through SetEntryData.
struct RadioGroup {
  CDialogHandler* owner = nullptr;
  int32_t current = -1;
};

// A number field editing one value. The range bounds what the field
// accepts; below a maximum of 10.0 the field shows and reads the value x
// 100. Owned by the caller.
struct NumberPair {
  int32_t slider_item = -1;
  int32_t number_item = -1;
  int32_t minimum = 0;  // 16.16
  int32_t maximum = 0;  // 16.16
  int32_t value = 0;    // 16.16, the bound value
};

struct TabRecord {
  int16_t first = 0;
  int16_t last = 0;  // the page's strip item, also the tab's id
  int32_t left = 0;
  int32_t width = 0;
  std::string label;
  int32_t label_width = 0;
};

// Owned by the caller. Widths of the end pictures come from SetTabPictures
// (or are set directly where the art is measured elsewhere).
struct TabStrip {
  CDialogHandler* owner = nullptr;
  std::vector<TabRecord> tabs;
  int32_t current = -1;
  QDPoint origin{0, 0};
  int32_t pictures[7] = {0, 0, 0, 0, 0, 0, 0};
  int32_t tab_height = 0;
  int32_t current_left_width = 0;
  int32_t current_right_width = 0;
  int32_t other_left_width = 0;
  int32_t other_right_width = 0;
};

struct BoundItem {
  int32_t item = 0;
  BoundKind kind = BoundKind::kNamed;
  int16_t picture_id = 0;
  std::string text;
  void* data = nullptr;  // RadioGroup, NumberPair or TabStrip; not owned
};

class CDialogHandler {
 public:
  // Takes over `dialog` (its window is disposed with the handler). Null, or
  // a dialog without a window, leaves dialog() null: such a handler must
  // not be run. With `position` the window is moved there (global).
  CDialogHandler(int32_t dialog_id, std::unique_ptr<LegacyDialog> dialog,
                 bw::platform::WindowRef extra_window, const QDPoint* position = nullptr);
  virtual ~CDialogHandler();
  CDialogHandler(const CDialogHandler&) = delete;
  CDialogHandler& operator=(const CDialogHandler&) = delete;

  // True for OK, false for Cancel. Unless `keep_menus` the menu bars are
  // off while it runs.
  bool RunModal(bool keep_menus);

  virtual void RefreshItem(int16_t item);
  // Bound items' default handling; answers the next item code (0).
  virtual int16_t ItemHit(int16_t item, const bw::platform::EventRecord& event);
  virtual int16_t HandleEvent(const bw::platform::EventRecord& event) = 0;
  virtual void ClickExtraWindow(const bw::platform::EventRecord&, QDPoint) {}
  virtual void HoverExtraWindow(const bw::platform::EventRecord&, QDPoint) {}
  virtual void Update();
  virtual bool FilterKey(char, const bw::platform::EventRecord&) { return false; }
  virtual bool Accept() = 0;
  virtual void Cancel() = 0;
  virtual void Idle(const bw::platform::EventRecord&) {}
  virtual void Notify(uint32_t, int16_t, void*) {}
  virtual void SetValue(int16_t, float) {}
  virtual float GetValue(int16_t) { return 0.0f; }

  LegacyDialog* dialog() const { return dialog_.get(); }
  int32_t dialog_id() const { return dialog_id_; }
  bool ok_enabled() const { return ok_enabled_; }
  void SetReturnAccepts(bool accepts) { return_accepts_ = accepts; }

  // Item operations (numbers start at 1; unknown items are ignored).
  void SetTitle(const std::string& title);
  bool GetItemInt(int16_t item, int32_t* value) const;
  void SetItemLong(int16_t item, int32_t value);
  void SelectItemText(int16_t item);
  void EnableItem(int16_t item);
  void DisableItem(int16_t item);
  void EnableOK();
  void DisableOK();
  void ShowItem(int16_t item);
  void HideItem(int16_t item);
  void InvalItem(int16_t item);
  std::string GetItemText(int16_t item) const;
  void SetItemText(int16_t item, const std::string& text);
  void OffsetItem(int16_t item, int16_t dv, int16_t dh);

  // The reference constant (see the header).
  void TakeRefCon();
  void LendRefCon();

  // Registration of bound items.
  void AddPictureButton(int16_t item, int16_t picture_id);
  void AddRadioControl(int16_t item);
  void SetEntryData(int16_t item, void* data);
  void AddNamedItem(int16_t item, const char* text);
  void AddGroupBox(int16_t item);
  void AddNumberField(int16_t number_item, NumberPair* pair, double minimum, double maximum);
  void InitTabStrip(TabStrip* strip);
  void AddTab(TabStrip* strip, int16_t first, int16_t last);
  int32_t GetCurrentTab(const TabStrip* strip) const { return strip->current; }

  const BoundItem* FindEntry(int16_t item) const;
  bool IsDoubleClick(int16_t item);
  bool SelectRadio(RadioGroup* group, int16_t item);
  bool IsPercentField(int16_t item) const;
  void FormatNumberField(int16_t item);
  bool ParseNumberField(int16_t item, float* value) const;
  void CommitNumberField(int16_t item, bool reformat);
  bool SelectTab(TabStrip* strip, int32_t id);
  void LayoutTabs(TabStrip* strip);
  void ClickTabStrip(TabStrip* strip, QDPoint local);
  void HideItemRange(int16_t first, int16_t last);
  void ShowItemRange(int16_t first, int16_t last);

 private:
  BoundItem* entry(int16_t item);
  int16_t RouteEvent(const bw::platform::EventRecord& event, int16_t code);

  std::unique_ptr<LegacyDialog> dialog_;
  bw::platform::WindowRef extra_window_ = nullptr;
  bool return_accepts_ = true;
  bool ok_enabled_ = true;
  int32_t dialog_id_ = 0;
  uintptr_t saved_refcon_ = 0;
  bool refcon_saved_ = false;
  std::vector<BoundItem> bound_;
  int32_t last_hit_item_ = -1;
  int16_t last_clicked_item_ = -1;
  uint32_t last_click_time_ = 0;
};

// The shared drawing procedure of the handler's user items: the handler in
// the window's reference constant redraws the item unless it is hidden.
void dialog_user_item_draw(LegacyDialog* dialog, int16_t item);
