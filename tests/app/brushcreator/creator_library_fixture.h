// The Brush Creator's window over a brush library on disk, for the tests of
// its pages: the brush tests' library tree, the creator's and the controls'
// state reset before and after, the library's files written by the test, the
// current brush Lib/Pens/Flat, the creator's services installed and a window
// with its root view. Teardown disposes the window and the selectors the
// pages made (the palettes' brush selectors, the variant selector).
#pragma once

#include <gtest/gtest.h>

#include "app/brushcreator/BLWindow.h"
#include "app/brushcreator/brushcreator_wiring.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/VariantLists.h"
#include "app/brushes/brush_tree.h"
#include "app/palettes/BrushSelectors.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/window.h"

namespace brushcreatortest {

class CreatorOnALibrary : public brushtest::BrushTree {
 protected:
  // The window's bounds, global (top, left, bottom, right).
  explicit CreatorOnALibrary(bw::platform::RegionRect bounds = {100, 200, 600, 600})
      : bounds_(bounds) {}

  // Writes the library's variants and category images below `app`; one of
  // them must be Lib/Pens/Flat, which becomes the current brush.
  virtual void WriteLibrary() = 0;

  void SetUp() override {
    BrushTree::SetUp();
    reset_brushcreator_for_tests();
    bw::platform::reset_controls_for_tests();
    WriteLibrary();
    ASSERT_TRUE(set_current_brush("Lib", "Pens", "Flat").ok());
    install_brushcreator_services();
    window = bw::platform::NewWindow(bounds_, "creator", true, 0, true, false, 0);
    root = new Quarn::Brushwerk::BrushCreator::BLWindow(window);
  }

  void TearDown() override {
    delete root;
    bw::platform::DisposeWindow(window);
    reset_brushcreator_for_tests();
    bw::platform::reset_controls_for_tests();
    palettes::dispose_brush_selectors();
    dispose_variant_selector();
    BrushTree::TearDown();
  }

  bw::platform::WindowRef window = nullptr;
  Quarn::Brushwerk::BrushCreator::BLWindow* root = nullptr;

 private:
  bw::platform::RegionRect bounds_;
};

}  // namespace brushcreatortest
