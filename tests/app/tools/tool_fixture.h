// The headless tool fixture: a document of W x H pixels in a real tile
// store, the tools area's hooks installed, recording hooks for what tools
// report (alerts, cursors, underpainting refreshes, edit-area updates), the
// click order of the document views played on the current tool, and a hash
// of a picture's pixels. Later tool and stroke tests grow it.
#pragma once

#include <cstdint>
#include <vector>

#include "app/document/layers/LayerControls.h"
#include "app/document/picture_fixture.h"
#include "app/document/seams/AutoPaintSeams.h"
#include "app/document/seams/ViewSeams.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/selection/LayerAdjuster.h"
#include "app/services/Alerts.h"
#include "app/tools/DocEventContext.h"
#include "app/tools/ToolHostSeams.h"
#include "app/tools/ToolManager.h"
#include "app/tools/tools_wiring.h"
#include "platform/toolbox/tablet.h"
#include "rip/PicDB.h"

namespace tooltest {

struct ToolRecord {
  std::vector<int16_t> alerts;
  int underpainting_refreshes = 0;
  int edit_area_updates = 0;
};

class ToolFixture : public doctest::PictureTest {
 protected:
  static ToolRecord& record() {
    static ToolRecord r;
    return r;
  }

  void SetUp() override {
    PictureTest::SetUp();
    record() = ToolRecord{};
    install_tools_services();
    // Clicks of earlier tests at the same place and tick would make double
    // clicks.
    reset_layer_adjuster_for_tests();
    set_shown_message_watcher([](int16_t alert) { record().alerts.push_back(alert); });
    autopaint_availability_changed.connect([] { ++record().underpainting_refreshes; });
    edit_area_stand_in() = EditArea{};
    set_current_edit_area(&edit_area_stand_in());
    edit_area_update_due.connect([](EditArea*) { ++record().edit_area_updates; });
  }

  // The current edit area: a record that shows no canvas.
  static EditArea& edit_area_stand_in() {
    static EditArea area;
    return area;
  }

  // A document of width x height white pixels, current.
  canvas* Document(int width, int height) { return Doc(height, width, 0xFFFFFFFFu); }

  static channel_entry* SelectChannelKind(canvas* document, int16_t kind) {
    return seltest::select_channel_kind(document, kind);
  }

  // The event record of a pointer at a view position (v, h).
  DocEventContext Event(canvas* document, int32_t v, int32_t h, uint32_t modifiers = 0) {
    bw::platform::PointerEvent pointer;
    pointer.kind = bw::platform::kMouseDown;
    pointer.hasLocation = true;
    pointer.v = v;
    pointer.h = h;
    pointer.modifiers = modifiers;
    return doc_event_from_pointer(pointer, document, nullptr, nullptr, {0, 0});
  }

  // One click as the views run it: hide the feedback, reset the click
  // state, mouse-down; a drag for every further point while the tool
  // tracks; mouse-up at the last point and the click state reset again.
  void Click(canvas* document, const std::vector<DocEventPosition>& points,
             uint32_t modifiers = 0) {
    if (points.empty()) return;
    Quarn::Brushwerk::Tools::CTool* tool = Quarn::Brushwerk::Tools::get_current_tool_object();
    tool->HideFeedback(nullptr, false);
    tool->ResetClickState();
    tool->MouseDown(Event(document, points.front().v, points.front().h, modifiers));
    for (size_t i = 1; i < points.size() && tool->tracking != 0; ++i)
      tool->MouseDrag(Event(document, points[i].v, points[i].h, modifiers));
    tool->MouseUp(Event(document, points.back().v, points.back().h, modifiers));
    tool->ResetClickState();
  }

  // FNV-1a over the colour plane's rows.
  static uint64_t PixelHash(canvas* document) {
    uint64_t hash = 1469598103934665603ull;
    TilePicture* plane = colour_plane_of(document);
    if (plane == nullptr) return 0;
    std::vector<uint32_t> row(static_cast<size_t>(document->width));
    for (int32_t y = 0; y < document->height; ++y) {
      ReadPictureRow(plane, y, 0, document->width, row.data());
      for (uint32_t pixel : row) {
        for (int shift = 0; shift < 32; shift += 8) {
          hash ^= (pixel >> shift) & 0xFFu;
          hash *= 1099511628211ull;
        }
      }
    }
    return hash;
  }
};

}  // namespace tooltest
