#include "app/services/DataSourceBridge.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/services/DataSourceIds.h"
#include "app/services/ServiceSeams.h"
#include "app/services/services_wiring.h"
#include "platform/os/seams.h"

namespace db = Quarn::Brushwerk::DataBinding;

namespace {

// A palette object that writes down what the bridge asks of it.
class Recorder : public db::PaletteValueObject {
 public:
  explicit Recorder(std::vector<std::string>* log, std::string name, int16_t kind = 0)
      : log_(log), name_(std::move(name)), kind_(kind) {}
  void SetShortValue(int16_t v, int32_t now) override { note("value", v, now); }
  void SetFixedValue(int32_t v, int32_t now) override { note("long", v, now); }
  void SetBoolValue(bool v, int32_t now) override { note("state", v, now); }
  void SetNumberValue(int32_t v, bool now) override { note("number", v, now); }
  void SetStringValue(const unsigned char* t, int32_t now) override { note("text", t[0], now); }
  void Refresh(bool now) override { note("refresh", left_, now); }
  void SetEnabled(bool enable, bool now) override { note("enable", enable, now); }
  int16_t ObjectKind() const override { return kind_; }
  int16_t LeftEdge() const override { return left_; }
  void Offset(int16_t dh, int16_t) override { left_ = int16_t(left_ + dh); }
  int16_t PageNumber() const override { return page_; }
  const unsigned char* CommandKey() const override { return key_; }
  // Its palette: the objects in order, and its own children.
  db::PaletteValueObject* NextChild(db::PaletteValueObject* after) override {
    return next_of(children_, after);
  }
  db::PaletteValueObject* NextInPalette(db::PaletteValueObject* after) override {
    return palette_ != nullptr ? next_of(*palette_, after) : nullptr;
  }
  uint16_t PaletteFlags() const override { return palette_flags_ != nullptr ? *palette_flags_ : 0; }
  // A radio button's fields.
  int16_t ItemId() const override { return item_; }
  void SetSelected(bool on) override { selected_ = on; }
  bool IsDisabled() const override { return disabled_; }
  void SetDisabled(bool on) override { disabled_ = on; }
  radio_group* RadioGroup() const override { return group_; }
  radio_group* SecondRadioGroup() const override { return second_; }

  int16_t left_ = 10;
  int16_t page_ = 0;
  const unsigned char* key_ = nullptr;
  std::vector<db::PaletteValueObject*> children_;
  const std::vector<db::PaletteValueObject*>* palette_ = nullptr;
  const uint16_t* palette_flags_ = nullptr;
  int16_t item_ = 0;
  bool selected_ = false;
  bool disabled_ = false;
  radio_group* group_ = nullptr;
  radio_group* second_ = nullptr;

 private:
  static db::PaletteValueObject* next_of(const std::vector<db::PaletteValueObject*>& list,
                                         db::PaletteValueObject* after) {
    bool take = after == nullptr;
    for (db::PaletteValueObject* o : list) {
      if (take) return o;
      take = o == after;
    }
    return nullptr;
  }
  void note(const char* what, int32_t v, int32_t now) {
    log_->push_back(name_ + " " + what + " " + std::to_string(v) + (now ? " now" : ""));
  }
  std::vector<std::string>* log_;
  std::string name_;
  int16_t kind_;
};

class DataSourceBridge : public ::testing::Test {
 protected:
  void SetUp() override { reset_data_source_bridge_for_tests(); }
  void TearDown() override {
    reset_data_source_bridge_for_tests();
    bw::seams::install(ServicesMenuServices{});
  }
  std::vector<std::string> log;
};

TEST(DataSourceIds, LookUps) {
  const struct {
    const char* name;
    int16_t id;
  } cases[] = {
      {"Zoom Factor", 348},          {"zoom factor", -1},
      {"Zoom Factor ", -1},          {"Zoom", -1},
      {"4-Point Tiling", 0},         {"Blue", 103},
      {"Color Blue", 103},           {"Clear Scratch Pad", 199},
      {"Floater Type", 199},         {"Canvas Resoultion", 95},
      {"Canvas Resolution", -1},     {"", -1},
      {"Transformation State", 488}, {"\xC9Zoom", -1},
      {"Current Tool", 147},         {"Info XY", 357},
      {"CS Palette Update", 471},    {"Toggle Align to Path", 396},
  };
  for (const auto& c : cases) EXPECT_EQ(ds_name_to_id(c.name), c.id) << c.name;
  EXPECT_EQ(ds_name_to_id(nullptr), -1);
}

TEST(DataSourceIds, SweepOfTheTable) {
  std::set<std::string> names;
  std::set<int16_t> ids;
  for (const DataSourceIdEntry& e : data_source_id_entries()) {
    names.insert(e.name);
    ids.insert(e.id);
    EXPECT_EQ(ds_name_to_id(e.name), e.id) << e.name;
    const auto first = static_cast<unsigned char>(e.name[0]);
    EXPECT_TRUE(first == '4' || (first >= 'A' && first <= 'Z')) << e.name;
  }
  EXPECT_EQ(names.size(), 505u);
  EXPECT_EQ(ids.size(), 485u);
  EXPECT_EQ(*ids.rbegin(), 488);
  for (int16_t hole : {137, 235, 260, 382}) EXPECT_EQ(ids.count(hole), 0u) << hole;
}

TEST_F(DataSourceBridge, SlotsDoubleAndFreedSlotsAreReused) {
  Recorder a(&log, "a"), b(&log, "b"), c(&log, "c"), d(&log, "d"), e(&log, "e");
  EXPECT_EQ(data_source_listener_capacity(80), 0);
  register_data_source_listener(true, 80, &a);
  register_data_source_listener(true, 80, &b);
  EXPECT_EQ(data_source_listener_capacity(80), 2);
  register_data_source_listener(true, 80, &c);
  EXPECT_EQ(data_source_listener_capacity(80), 4);
  register_data_source_listener(true, 80, &d);
  register_data_source_listener(true, 80, &e);
  EXPECT_EQ(data_source_listener_capacity(80), 8);

  // Removing b frees slot 1; the next registration fills it, so d's call
  // order is slot order, not registration order.
  register_data_source_listener(false, 80, &b);
  register_data_source_listener(true, 80, &b);
  register_data_source_listener(false, 80, &c);
  register_data_source_listener(false, 80, &e);
  register_data_source_listener(true, 80, &e);
  EXPECT_EQ(data_source_listener_capacity(80), 8);
  notify_data_source(80, 7, true);
  EXPECT_EQ(log, (std::vector<std::string>{"a long 7 now", "b long 7 now", "e long 7 now",
                                           "d long 7 now"}));
}

TEST_F(DataSourceBridge, TwiceRegisteredIsCalledTwiceAndRemovedOnce) {
  Recorder a(&log, "a");
  register_data_source_listener(true, 3, &a);
  register_data_source_listener(true, 3, &a);
  set_data_source_value(3, 5, false);
  EXPECT_EQ(log.size(), 2u);
  register_data_source_listener(false, 3, &a);
  EXPECT_EQ(next_data_source_listener(nullptr, 3), &a);
  EXPECT_EQ(next_data_source_listener(&a, 3), nullptr);
  log.clear();
  set_data_source_value(3, 5, false);
  EXPECT_EQ(log, std::vector<std::string>{"a value 5"});
  // The freed first slot is the one the next add takes.
  Recorder b(&log, "b");
  register_data_source_listener(true, 3, &b);
  EXPECT_EQ(data_source_listener_capacity(3), 2);
  EXPECT_EQ(next_data_source_listener(nullptr, 3), &b);
}

TEST_F(DataSourceBridge, IdsOutsideTheTableAreIgnored) {
  Recorder a(&log, "a");
  for (int16_t id : {int16_t(-1), int16_t(492), int16_t(600), int16_t(-7)}) {
    register_data_source_listener(true, id, &a);
    EXPECT_EQ(data_source_listener_capacity(id), 0);
    set_data_source_value(id, 1, false);
    notify_data_source_flag(id, true);
    enable_data_source(true, id, true);
    show_data_source_objects(false, id, true);
    EXPECT_EQ(find_bound_text_object(id), nullptr);
  }
  register_listener_by_name(true, reinterpret_cast<const unsigned char*>("\x09No Source"), &a);
  register_listener_by_name(true, reinterpret_cast<const unsigned char*>("\x0BZoom Factor"), &a);
  EXPECT_EQ(data_source_listener_capacity(348), 1);
  EXPECT_TRUE(log.empty());
}

// A custom palette (index 47) with one command button, whose command's
// state the refresh copies before each notification.
struct CustomPalette {
  static inline Recorder* root = nullptr;
  static inline Recorder* button = nullptr;
  static inline int32_t count = 48;
  static inline bool enabled = true;
  static void install() {
    root->children_ = {button};
    std::vector<palette_obj_ref*> roots(size_t(count), nullptr);
    if (count > 47) roots[47] = root;
    set_legacy_palette_roots(roots);
    bw::seams::install(ServicesMenuServices{[](const unsigned char*) { return enabled; }});
  }
};

TEST_F(DataSourceBridge, CommandRefreshRunsBeforeNotificationsExceptTheNamedOnes) {
  Recorder root(&log, "root"), button(&log, "button", kPaletteObjectCommandButton);
  static const unsigned char key[] = "\x04Undo";
  button.key_ = key;
  CustomPalette::root = &root;
  CustomPalette::button = &button;
  CustomPalette::count = 48;
  CustomPalette::install();
  Recorder a(&log, "a");
  for (int16_t id : {int16_t(357), int16_t(396), int16_t(100)})
    register_data_source_listener(true, id, &a);

  notify_data_source_flag(357, false);
  notify_data_source_state(396, true, false);
  EXPECT_EQ(log, (std::vector<std::string>{"a refresh 10", "a state 1"}));
  log.clear();
  notify_data_source_flag(100, false);
  EXPECT_EQ(log, (std::vector<std::string>{"button enable 1", "a refresh 10"}));
  log.clear();
  enable_data_source(false, 100, false);
  EXPECT_EQ(log, (std::vector<std::string>{"a enable 0"}));

  // A muted id runs no refresh and reaches nobody; other calls still do.
  log.clear();
  mute_data_source_value(100);
  set_data_source_value(100, 4, true);
  EXPECT_TRUE(log.empty());
  notify_data_source(100, 9, false);
  EXPECT_EQ(log, (std::vector<std::string>{"button enable 1", "a long 9"}));
  unmute_data_source_value(100);

  // Suspended, or with only the built-in palettes, nothing is refreshed.
  log.clear();
  palette_command_refresh_suspended = 1;
  notify_data_source_number(100, 2, false);
  palette_command_refresh_suspended = 0;
  CustomPalette::count = 47;
  CustomPalette::install();
  notify_data_source_number(100, 3, false);
  EXPECT_EQ(log, (std::vector<std::string>{"a number 2", "a number 3"}));
}

TEST_F(DataSourceBridge, HidingMovesAnObjectOnceAndShowingBringsItBack) {
  Recorder a(&log, "a");
  register_data_source_listener(true, 200, &a);
  show_data_source_objects(false, 200, true);
  show_data_source_objects(false, 200, true);
  EXPECT_EQ(a.left_, 10010);
  EXPECT_EQ(log, (std::vector<std::string>{"a refresh 10", "a refresh 10010 now"}));
  show_data_source_objects(true, 200, false);
  show_data_source_objects(true, 200, false);
  EXPECT_EQ(a.left_, 10);
  a.left_ = kHiddenObjectOffset;  // exactly at the edge: moved neither way
  show_data_source_objects(true, 200, false);
  show_data_source_objects(false, 200, false);
  EXPECT_EQ(a.left_, kHiddenObjectOffset);
}

TEST_F(DataSourceBridge, FindersTakeTheFirstOfTheirKind) {
  Recorder plain(&log, "p"), text1(&log, "t1", kPaletteObjectText),
      text2(&log, "t2", kPaletteObjectText), popup(&log, "pop", kPaletteObjectPopup);
  for (Recorder* r : {&plain, &text1, &popup, &text2}) register_data_source_listener(true, 40, r);
  EXPECT_EQ(find_bound_text_object(40), &text1);
  EXPECT_EQ(find_bound_popup_control(40), &popup);
  EXPECT_EQ(find_bound_object_kind20(40), nullptr);
  EXPECT_EQ(next_data_source_listener(&text1, 40), &popup);
  Recorder stranger(&log, "s");
  EXPECT_EQ(next_data_source_listener(&stranger, 40), nullptr);
}

TEST_F(DataSourceBridge, ControlGroupsEnableTheirIds) {
  Recorder rake(&log, "rake");
  register_data_source_listener(true, 284, &rake);
  enable_rake_controls(true, false);
  EXPECT_EQ(log, (std::vector<std::string>{"rake enable 1"}));
}

// A palette of radio buttons: the objects in order, with the fields the
// bridge reads of each.
void Radio(Recorder& r, int16_t item, bool selected, bool disabled, radio_group* group,
           radio_group* second = nullptr) {
  r.item_ = item;
  r.selected_ = selected;
  r.disabled_ = disabled;
  r.group_ = group;
  r.second_ = second;
}

struct RadioPalette {
  static inline std::vector<db::PaletteValueObject*> objects;
  static inline uint16_t flags = 0;
  static void install(std::initializer_list<Recorder*> members) {
    objects.assign(members.begin(), members.end());
    for (Recorder* r : members) {
      r->palette_ = &objects;
      r->palette_flags_ = &flags;
    }
  }
};

TEST_F(DataSourceBridge, RadioButtonsFollowTheirGroup) {
  Recorder b0(&log, "b0", kPaletteObjectRadio), b1(&log, "b1", kPaletteObjectRadio),
      other(&log, "other", kPaletteObjectRadio);
  radio_group group{0, 100, kRadioGroupButtons, &b0};
  radio_group foreign{0, 0, kRadioGroupButtons, &other};
  Radio(b0, 100, true, false, &group);
  Radio(b1, 101, false, false, &group);
  Radio(other, 101, false, false, &foreign);
  RadioPalette::install({&b0, &b1, &other});

  palette_obj_select_item(&group, 0, true);  // already current: nothing
  EXPECT_TRUE(log.empty());
  palette_obj_select_item(&group, 1, true);
  EXPECT_EQ(log, (std::vector<std::string>{"b0 refresh 10 now", "b1 refresh 10 now"}));
  EXPECT_EQ(group.selected, &b1);
  EXPECT_EQ(group.current_item, 1);
  EXPECT_TRUE(b1.selected_);
  EXPECT_FALSE(b0.selected_);

  // No button for item 5: the group keeps item 1, drawn unselected.
  palette_obj_select_item(&group, 5, false);
  EXPECT_EQ(group.current_item, 1);
  EXPECT_EQ(group.selected, &b1);
  EXPECT_FALSE(b1.selected_);

  // Disabling touches only the group's own buttons, and redraws only a change.
  b0.disabled_ = true;
  log.clear();
  set_radio_group_enabled(false, &group, false);
  EXPECT_EQ(log, std::vector<std::string>{"b1 refresh 10"});
  EXPECT_FALSE(other.disabled_);
}

TEST_F(DataSourceBridge, IconRadioButtonsCarryTheirSecondGroup) {
  Recorder i0(&log, "i0", kPaletteObjectIconRadio), i1(&log, "i1", kPaletteObjectKind30);
  radio_group group{0, 10, 0, &i0};
  radio_group second{7, 0, 0, nullptr};
  Radio(i0, 10, true, false, &group);
  Radio(i1, 11, false, false, &group, &second);
  RadioPalette::flags = 0;  // kind 30 counts as an icon radio button
  RadioPalette::install({&i0, &i1});
  palette_obj_select_item(&group, 1, false);
  EXPECT_EQ(group.selected, &i1);
  EXPECT_EQ(second.selected, &i1);
  EXPECT_EQ(second.current_item, 11);
  // With palette flag bit 0 kind 30 is not an icon radio button.
  RadioPalette::flags = kPaletteFlagEmbeds;
  i1.selected_ = false;
  group = radio_group{0, 10, 0, &i0};
  palette_obj_select_item(&group, 1, false);
  EXPECT_EQ(group.selected, &i0);
  RadioPalette::flags = 0;
}

// The Info panes draw what the bridge holds and take no value: each is
// told to redraw. (A pane given the pointer's position as a value ignored
// it, and the palette showed 0, 0 under a moving pointer.)
TEST_F(DataSourceBridge, TheInfoRectangleIsStoredAndTold) {
  Recorder xy(&log, "xy"), br(&log, "br");
  register_data_source_listener(true, kDataSourceInfoXY, &xy);
  register_data_source_listener(true, kDataSourceInfoXY + 3, &br);
  EXPECT_EQ(info_rectangle().right, 0);
  publish_info_rectangle(InfoRect{1, 2, 3, 4}, true);
  const InfoRect stored = info_rectangle();
  EXPECT_EQ(stored.top, 1);
  EXPECT_EQ(stored.left, 2);
  EXPECT_EQ(stored.bottom, 3);
  EXPECT_EQ(stored.right, 4);
  EXPECT_EQ(log, (std::vector<std::string>{"xy refresh 10 now", "br refresh 10 now"}));
  log.clear();
  set_info_cursor_position(QDPoint{30, 40});
  EXPECT_EQ(info_cursor_position(), (QDPoint{30, 40}));
  EXPECT_EQ(log, (std::vector<std::string>{"xy refresh 10"}));
}

// The document model and the brush controls pass ids and values as 32-bit
// numbers; the name table binds palette objects once the services are in.
TEST_F(DataSourceBridge, PublishingAsTheAreasAboveCallIt) {
  install_application_services();
  Recorder update(&log, "cs"), layer(&log, "opacity");
  register_listener_by_name(true,
                            reinterpret_cast<const unsigned char*>("\x11"
                                                                   "CS Palette Update"),
                            &update);
  EXPECT_TRUE(db::RegisterLegacyDataSourceListener(
      true, db::LegacyDataSourceNameToId("Floater Opacity"), &layer));
  notify_data_source_flag(471, false);
  set_data_source_value(195, 50, true);
  set_data_source_value(195, 60, false);
  notify_data_source(195, 70, false);
  enable_data_source(false, 195, false);
  notify_data_source_state(195, true, true);
  set_data_source_value(600, 1, true);          // past the table: dropped
  set_data_source_value(195 + 65536, 1, true);  // nor wrapped into it
  EXPECT_EQ(log, (std::vector<std::string>{"cs refresh 10", "opacity value 50 now",
                                           "opacity value 60", "opacity long 70",
                                           "opacity enable 0", "opacity state 1 now"}));
  db::reset_palette_services_for_tests();
}

}  // namespace
