// A current picture holding one selected, current text layer, with the
// palette's data sources logged and every script record written captured
// (in its stored, big-endian form).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/undo/UndoStack.h"
#include "app/text/TextToolSettings.h"
#include "platform/os/endian.h"
#include "rip/Lists.h"
#include "support/data_source_log.h"
#include "text_layer_fixture.h"

namespace text_tool_fixture {

// The fields as the session writer stores them: big-endian words, bytes as
// they are, the header's three fields.
inline std::vector<uint8_t>& captured() {
  static std::vector<uint8_t> bytes;
  return bytes;
}
inline void capture_field(const void* data, int32_t size, int16_t kind) {
  const auto* p = static_cast<const uint8_t*>(data);
  std::vector<uint8_t>& out = captured();
  auto be = [&](const uint8_t* q, int32_t n) {
    uint8_t b[4];
    if (n == 2) {
      uint16_t v;
      std::memcpy(&v, q, 2);
      bw::platform::StoreBE16(b, v);
    } else {
      uint32_t v;
      std::memcpy(&v, q, 4);
      bw::platform::StoreBE32(b, v);
    }
    out.insert(out.end(), b, b + n);
  };
  if (kind == 6) {
    be(p, 2);
    be(p + 2, 2);
    be(p + 4, 4);
  } else if (kind == 1) {
    for (int32_t i = 0; i + 2 <= size; i += 2) be(p + i, 2);
  } else if (kind == 2) {
    for (int32_t i = 0; i + 4 <= size; i += 4) be(p + i, 4);
  } else {
    out.insert(out.end(), p, p + size);
  }
}

// The captured stream split into its records.
inline std::vector<std::vector<uint8_t>> captured_records() {
  std::vector<std::vector<uint8_t>> out;
  const std::vector<uint8_t>& b = captured();
  for (size_t at = 0; at + 8 <= b.size();) {
    const uint32_t n = bw::platform::LoadBE32(b.data() + at + 4);
    if (n < 8 || at + n > b.size()) break;
    out.emplace_back(b.begin() + long(at), b.begin() + long(at + n));
    at += n;
  }
  return out;
}
inline int16_t record_type(const std::vector<uint8_t>& r) {
  return int16_t(bw::platform::LoadBE16(r.data()));
}

class TextToolTest : public text_layer_fixture::TextLayerTest {
 protected:
  void SetUp() override {
    TextLayerTest::SetUp();
    if (IsSkipped()) return;
    reset_data_source_bridge_for_tests();
    log_ = std::make_unique<bwtest::DataSourceLog>();
    log_->set_object_kind(kSourceTextAngleIndicator, 8);
    set_current_picture(doc_.get());
    layer_ = AddLayer(50, 80, "Text");
    MakeCurrent(layer_);
    captured().clear();
    install_seam_member(&DocumentScriptServices::write_script_field, &capture_field);
  }
  void TearDown() override {
    install_seam_member(&DocumentScriptServices::write_script_field, nullptr);
    log_.reset();
    set_current_picture(nullptr);
    TextLayerTest::TearDown();
  }
  // A layer owned by the document.
  text_cruiser* AddLayer(int32_t h, int32_t v, const char* text) {
    text_cruiser* t = new_text_layer(LongPoint{h << 16, v << 16}, doc_.get(), nullptr);
    EXPECT_NE(t, nullptr);
    append_child(doc_.get(), t);
    t->text_attributes->SetText(text_layer_fixture::Utf8(text));
    return t;
  }
  void MakeCurrent(text_cruiser* t) {
    doc_->current_floater = t;
    t->selected = 1;
  }
  int UndoEntries() const { return doc_->undo_head ? list_count(doc_->undo_head) : 0; }
  int Records(int16_t type) const {
    int n = 0;
    for (const auto& r : captured_records()) n += record_type(r) == type ? 1 : 0;
    return n;
  }

  std::unique_ptr<bwtest::DataSourceLog> log_;
  text_cruiser* layer_ = nullptr;
};

}  // namespace text_tool_fixture
