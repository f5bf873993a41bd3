// The document window's custom controls: the class handler's answers and
// records, the one registration, and the separator's paint.
#include "app/views/DocControls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/view/EditArea.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/WindowRegistry.h"
#include "app/views/views_wiring.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;

namespace doc_controls_test {
namespace {

class RecordingControl : public BwrkDocCustomControl {
 public:
  using BwrkDocCustomControl::BwrkDocCustomControl;
  void Draw() override { log.push_back("draw"); }
  void MouseDown(const DocEventContext& e) override { Note("down", e); }
  void AdjustCursor(const DocEventContext& e) override { Note("cursor", e); }
  std::vector<std::string> log;

 private:
  void Note(const char* what, const DocEventContext& e) {
    log.push_back(std::string(what) + " " + std::to_string(e.where.h) + "," +
                  std::to_string(e.where.v) + " " + std::to_string(e.global_where.h) + "," +
                  std::to_string(e.global_where.v) + (e.view != nullptr ? "" : " noview"));
  }
};

class DocControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = bp::NewWindow(bp::RegionRect{100, 50, 300, 150}, "", true, 0, true, true, 0);
    root_ = new BwrkDocWindow(window_);
  }
  void TearDown() override {
    delete root_;
    reset_views_for_tests();
    bp::reset_windows_for_tests();
  }
  bp::WindowRef window_ = nullptr;
  BwrkDocWindow* root_ = nullptr;
};

TEST_F(DocControlsTest, TheHandlerAnswersForItsControlsOnly) {
  auto* control = new RecordingControl(LongRect{0, 90, 200, 100});
  EXPECT_FALSE(doc_custom_control_class_registered());
  root_->AddChild(control);
  root_->AddChild(new RecordingControl(LongRect{0, 0, 1, 100}));
  EXPECT_TRUE(doc_custom_control_class_registered());
  EXPECT_EQ(doc_custom_control_class_registrations(), 1);

  DocControlEvent e;
  e.kind = kControlClickEvent;
  EXPECT_EQ(DocCustomControlEventHandler(e), bp::kEventNotHandledErr);
  e.control = control;
  e.kind = 99;
  EXPECT_EQ(DocCustomControlEventHandler(e), bp::kEventNotHandledErr);
  e.kind = kControlDrawEvent;
  EXPECT_EQ(DocCustomControlEventHandler(e), 0);
  // A click's point is global, a set-cursor's is the window's. Without an
  // edit area registered the window is no document's.
  e.kind = kControlClickEvent;
  e.h = 120;
  e.v = 145;
  EXPECT_EQ(DocCustomControlEventHandler(e), 0);
  canvas* picture = NewPicture(30, 40, nullptr, 0xFFFFFFFFu, false);
  auto* area = new BwrkEditArea(LongRect{0, 0, 200, 100}, picture, window_, false);
  e.kind = kControlSetCursorEvent;
  e.h = 20;
  e.v = 95;
  EXPECT_EQ(DocCustomControlEventHandler(e), 0);
  delete area;
  release_picture(picture);
  EXPECT_EQ(control->log, (std::vector<std::string>{"draw", "down 120,145 120,145 noview",
                                                    "cursor 20,95 120,145"}));
}

TEST_F(DocControlsTest, ASeparatorPaintsItsBoundsInItsColour) {
  bp::Surface surface(200, 100);
  EditArea area;
  area.surface = &surface;
  register_window_edit_area(window_, &area);
  auto* grey = new BwrkDocSeparator(LongRect{0, 90, 200, 91}, 0x7e7e7e);
  root_->AddChild(grey);
  EXPECT_EQ(grey->red, 0x7e);
  EXPECT_EQ(grey->blue, 0x7e);
  grey->Draw();
  EXPECT_EQ(surface.pixel(0, 90) & 0xFFFFFFu, 0x7e7e7eu);
  EXPECT_EQ(surface.pixel(199, 90) & 0xFFFFFFu, 0x7e7e7eu);
  EXPECT_EQ(surface.pixel(0, 89) & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(surface.pixel(0, 91) & 0xFFFFFFu, 0xFFFFFFu);
  unregister_window_edit_area(window_, &area);
}

}  // namespace
}  // namespace doc_controls_test
