// What the shape tools' tests share: the recording writer that catches
// script fields, a small document shown in a current view, and the pointer
// events of a press (view pixels; the view sits at (100, 200) on the
// screen).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "app/document/seam_fixture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/tree_fixture.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/shapes/ShapeFeedback.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/tools/DocEventContext.h"
#include "platform/toolbox/events.h"
#include "shape_fixture.h"

namespace shapes_test {

// The fields the recording writer was handed, in host order: the record
// types of the headers (kind 6), the 16-bit (kind 1) and 32-bit (kind 2)
// fields.
struct Recorded {
  std::vector<int16_t> types;
  std::vector<int16_t> shorts;
  std::vector<int32_t> words;
};
inline Recorded& recorded() {
  static Recorded r;
  return r;
}
inline void record_piece(const void* data, int32_t size, int16_t kind) {
  if (kind == 6) {
    int16_t type;
    std::memcpy(&type, data, 2);
    recorded().types.push_back(type);
  } else if (kind == 1) {
    int16_t v;
    std::memcpy(&v, data, 2);
    recorded().shorts.push_back(v);
  } else if (kind == 2) {
    const auto* w = static_cast<const int32_t*>(data);
    recorded().words.insert(recorded().words.end(), w, w + size / 4);
  }
}
// Forgets what was recorded and makes record_piece the recording writer.
inline void record_script_fields() {
  recorded() = {};
  install_seam_member(&DocumentScriptServices::write_script_field, &record_piece);
}

// What the recording writer stores when it keeps every field in script
// (big-endian) order: a header's type, flags and size, the 16- and 32-bit
// fields swapped, raw bytes (kind 0) as they come.
inline std::vector<uint8_t>& written() {
  static std::vector<uint8_t> bytes;
  return bytes;
}
inline void write_big_endian(const void* data, int32_t size, int16_t kind) {
  const auto* p = static_cast<const uint8_t*>(data);
  std::vector<uint8_t>& out = written();
  if (kind == 0) {
    out.insert(out.end(), p, p + size);
    return;
  }
  const auto put = [&](size_t width, size_t at) {
    for (size_t i = 0; i < width; ++i) out.push_back(p[at + width - 1 - i]);
  };
  if (kind == 6) {
    put(2, 0);
    put(2, 2);
    put(4, 4);
    return;
  }
  const size_t width = kind == 1 ? 2 : 4;
  for (size_t at = 0; at < size_t(size); at += width) put(width, at);
}
inline void write_script_fields_big_endian() {
  written().clear();
  install_seam_member(&DocumentScriptServices::write_script_field, &write_big_endian);
}

// A pointer position in view pixels.
struct XY {
  int32_t x, y;
};

constexpr int32_t kViewScreenLeft = 100, kViewScreenTop = 200;

// The document shown 1:1 in a 64 x 48 view, which becomes the current one.
inline bool show_test_view(canvas* c, EditArea* view) {
  if (!seltest::show_small_document(c, view, QDRect{0, 0, 48, 64})) return false;
  view->drawing = QDRect{0, 0, 48, 64};
  set_current_edit_area(view);
  return true;
}
inline void hide_test_view(canvas* c) {
  set_current_edit_area(nullptr);
  c->edit_area = nullptr;
}

// Drops the pointer events a test queued and its tool left unread.
inline void drop_pending_pointer_events() {
  while (bw::platform::TakePendingMouseEvent(bw::platform::kMouseUp) ||
         bw::platform::TakePendingMouseEvent(bw::platform::kMouseDragged)) {
  }
}

// A press at (x, y) in view pixels, as the tool manager hands it over.
inline DocEventContext tool_event(canvas* c, EditArea* view, int32_t x, int32_t y,
                                  uint32_t modifiers = 0) {
  DocEventContext e;
  e.document = c;
  e.view = view;
  e.where = {y, x};
  e.global_where = {y + kViewScreenTop, x + kViewScreenLeft};
  e.modifiers = modifiers;
  return e;
}

inline void post_pointer(uint32_t kind, XY p, uint32_t modifiers = 0) {
  bw::platform::PointerEvent e;
  e.kind = kind;
  e.hasLocation = true;
  e.h = p.x + kViewScreenLeft;
  e.v = p.y + kViewScreenTop;
  e.modifiers = modifiers;
  bw::platform::PostPointerEvent(e);
}
inline void post_drags(const std::vector<XY>& path, uint32_t modifiers = 0) {
  for (const XY& p : path) post_pointer(bw::platform::kMouseDragged, p, modifiers);
}
inline void post_release(XY p, uint32_t modifiers = 0) {
  post_pointer(bw::platform::kMouseUp, p, modifiers);
}
// The drag of a press at `press` through the path, released where it ends.
inline void post_drag_and_release(XY press, const std::vector<XY>& path, uint32_t modifiers = 0) {
  post_drags(path, modifiers);
  post_release(path.empty() ? press : path.back(), modifiers);
}

// A test of a shape tool: a small document in a current view, pointer
// events uncoalesced, the script fields recorded; the events a test left
// queued are dropped afterwards.
class ShapeToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c = d.doc;
    ASSERT_TRUE(show_test_view(c, &view));
    bw::platform::SetMouseCoalescingEnabled(false);
    record_script_fields();
  }
  void TearDown() override {
    drop_pending_pointer_events();
    bw::platform::SetMouseCoalescingEnabled(true);
    hide_test_view(c);
  }
  shape* add(std::unique_ptr<shape> s) { return add_shape_layer(c, std::move(s)); }
  DocEventContext event(int32_t x, int32_t y, uint32_t modifiers = 0) {
    return tool_event(c, &view, x, y, modifiers);
  }

  doctest::Document d;
  canvas* c = nullptr;
  EditArea view;
};

// A shape tool's test whose tool draws its feedback into `feedback`, the
// shape kind registered.
template <class Feedback>
class ShapeToolFeedbackTest : public ShapeToolTest {
 protected:
  void SetUp() override {
    ShapeToolTest::SetUp();
    if (HasFatalFailure()) return;
    register_shape_layer_kind();
    set_shape_feedback_target(&feedback);
  }
  void TearDown() override {
    set_shape_feedback_target(nullptr);
    ShapeToolTest::TearDown();
  }

  Feedback feedback;
};

// Parses a command's text lines as a script's text import hands them over:
// the first line after the command's name, the rest as its data lines.
inline bool parse_command_lines(const bw::scriptcore::ScriptCommandDecl& command, const char* name,
                                const std::vector<std::string>& lines, std::vector<uint8_t>* record,
                                int16_t* error) {
  std::deque<std::string> rest(lines.begin() + 1, lines.end());
  bw::scriptcore::ScriptLineContext line;
  line.line = lines[0];
  line.cursor = std::strlen(name);
  line.next_line = [&rest](std::string* text) {
    if (rest.empty()) return false;
    *text = rest.front();
    rest.pop_front();
    return true;
  };
  const bool ok = command.entries.parse(&line, 0, record);
  *error = line.error;
  return ok;
}

}  // namespace shapes_test
