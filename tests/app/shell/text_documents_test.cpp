// Text layers through a native document: the record, the text and the group
// level as the text kind writes and reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/NativeDocument.h"
#include "app/formats/psd/PsdReader.h"
#include "app/formats/psd/PsdWriter.h"
#include "app/services/Alerts.h"
#include "app/text/FontCache.h"
#include "app/text/TextAttributes.h"
#include "app/text/TextLayer.h"
#include "app/text/text_wiring.h"
#include "foundation/TVXiostream.h"
#include "foundation/VXFontList.h"
#include "platform/os/endian.h"
#include "platform/os/fonts.h"
#include "rip/PicDB.h"
#include "support/canvas_ptr.h"
#include "support/feature_rule.h"
#include "support/read_result.h"
#include "support/saved_file.h"

namespace bf = bw::fileio;
namespace bp = bw::platform;

namespace text_documents_test {
namespace {

using bwtest::CanvasPtr;

std::vector<int16_t>& alerts() {
  static std::vector<int16_t> list;
  return list;
}

class TextDocuments : public ::testing::Test {
 protected:
  void SetUp() override {
    if (bp::OpenFontFace("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0) < 0)
      GTEST_SKIP() << "no DejaVu Sans";
    alerts().clear();
    set_shown_message_watcher([](int16_t n) { alerts().push_back(n); });
    bwtest::UseFeatureRule([](const char* key) { return std::string(key) == "LayerGroups"; });
    install_text_services();
    ASSERT_TRUE(text_engine_startup());
  }
  void TearDown() override {
    set_shown_message_watcher(nullptr);
    reset_floater_kinds_for_tests();
    reset_text_for_tests();
    reset_font_list_for_tests();
  }

  static std::vector<uint8_t> Write(canvas* c) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(bf::write_native_document_bytes(c, &bytes));
    return bytes;
  }
  static TVXStringUTF8 Utf8(const char* s) {
    TVXStringUTF8 t;
    t.SetUTF8(s);
    return t;
  }
  static text_cruiser* AsText(cruiser* f) {
    return f != nullptr && f->kind == kFloaterText ? dynamic_cast<text_cruiser*>(f) : nullptr;
  }
};

// "Café ☕", a line break, "deux".
constexpr char kText[] = "Caf\xC3\xA9 \xE2\x98\x95\rdeux";

TEST_F(TextDocuments, ATextLayerComesBackWithItsWholeTextAndPlace) {
  CanvasPtr c(NewPicture(200, 300, "text", 0x00FFFFFF, false));
  c->resolution = 150.0f;
  text_cruiser* t = new_text_layer(LongPoint{40 << 16, 90 << 16}, c.get(), nullptr);
  ASSERT_NE(t, nullptr);
  append_child(c.get(), t);
  TextAttributes* a = t->text_attributes;
  a->SetText(Utf8(kText));
  a->SetPointSize(18.0f);
  a->SetTextColor(0x00336699);
  a->SetShadowState(1);
  a->SetShadowOffsetPixels(2, -5);
  text_layer_update_bounds(a);
  const QDRect bounds = t->bounds;

  CanvasPtr back(bf::read_native_document_bytes(Write(c.get())));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(alerts().empty());
  text_cruiser* r = AsText(first_child(back.get()));
  ASSERT_NE(r, nullptr);
  const TextAttributes* b = r->text_attributes;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->laidOutText.UTF8String(), kText);
  EXPECT_EQ(r->name.UTF8String(), "Caf\xC3\xA9 \xE2\x98\x95 deux");
  EXPECT_EQ(r->origin_h, bounds.left);
  EXPECT_EQ(r->origin_v, bounds.top);
  EXPECT_EQ(r->bounds.right, bounds.right);
  EXPECT_EQ(r->bounds.bottom, bounds.bottom);
  EXPECT_EQ(r->nesting_depth, 1);
  EXPECT_EQ(b->picture, back.get());
  EXPECT_FLOAT_EQ(b->pointSize, 18.0f);
  EXPECT_EQ(b->textColor, 0x00336699u);
  EXPECT_EQ(b->shadowState, 1);
  EXPECT_EQ(b->shadowOffset[0], 2);
  EXPECT_EQ(b->shadowOffset[1], -5);
  EXPECT_EQ(b->font, a->font);
}

TEST_F(TextDocuments, ARefusedRecordKeepsTheLayersBeforeIt) {
  CanvasPtr c(NewPicture(200, 300, "text", 0x00FFFFFF, false));
  for (const char* s : {"kept", "damaged", "after"}) {
    text_cruiser* t = new_text_layer(LongPoint{40 << 16, 90 << 16}, c.get(), nullptr);
    ASSERT_NE(t, nullptr);
    t->text_attributes->SetText(Utf8(s));
    append_child(c.get(), t);
  }
  std::vector<uint8_t> file = Write(c.get());
  // The second text record's curve claims far more segments than it holds.
  size_t at = 0;
  std::vector<size_t> sections;
  for (uint32_t next = bp::LoadBE32(file.data() + 56); next != 0;
       next = bp::LoadBE32(file.data() + at + 56)) {
    at += next;
    sections.push_back(at);
  }
  ASSERT_EQ(sections.size(), 3u);
  const std::string marker = "damagedDejaVu Sans";
  const auto found =
      std::search(file.begin() + long(sections[1]), file.end(), marker.begin(), marker.end());
  ASSERT_NE(found, file.end());
  bp::StoreBE32(&*found + marker.size() + 12, 0x7FFFFFFF);
  CanvasPtr back(bf::read_native_document_bytes(file));
  ASSERT_NE(back, nullptr);
  text_cruiser* r = AsText(first_child(back.get()));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->text_attributes->laidOutText.UTF8String(), "kept");
  EXPECT_EQ(next_floater(r, &back->children), nullptr);
}

TEST_F(TextDocuments, PhotoshopFilesTakeTheTextAsItsRasterisedLayers) {
  const char* tmp = std::getenv("TMPDIR");
  const std::filesystem::path folder =
      std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / "text-psd";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "text.psd").string();
  CanvasPtr c(NewPicture(200, 300, path.c_str(), 0xFFFFFFFF, false));
  text_cruiser* t = new_text_layer(LongPoint{40 << 16, 90 << 16}, c.get(), nullptr);
  ASSERT_NE(t, nullptr);
  append_child(c.get(), t);
  TextAttributes* a = t->text_attributes;
  a->SetText(Utf8("Ab"));
  a->SetPointSize(40.0f);
  a->SetTextColor(0x000000FF);
  a->SetShadowState(1);
  a->SetShadowColor(0x00FF0000);
  ASSERT_EQ(bwtest::SaveDocument(c.get(), write_photoshop_file, false, false, false), 0);

  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TVXstrstream s(bytes.data(), int32_t(bytes.size()), TVXiostream::kRead);
  CanvasPtr back(bwtest::ShownOnFailure(
      read_photoshop_file(s, path.c_str(), false, false, false, false, false)));
  ASSERT_NE(back, nullptr) << psd_last_failure();
  // The shadow below, the text above, each with the pixels of its set.
  std::vector<layer*> layers;
  for (cruiser* f = first_child(back.get()); f != nullptr; f = next_floater(f, &back->children))
    if (auto* l = dynamic_cast<layer*>(f)) layers.push_back(l);
  ASSERT_EQ(layers.size(), 2u);
  const uint32_t colours[2] = {0x00FF0000u, 0x000000FFu};
  for (size_t i = 0; i < 2; ++i) {
    layer* l = layers[i];
    bool inked = false;
    for (int32_t y = l->bounds.top; y < l->bounds.bottom && !inked; ++y)
      for (int32_t x = l->bounds.left; x < l->bounds.right && !inked; ++x) {
        const uint32_t p =
            GetPicturePixel(colour_plane_of(l), int16_t(y - l->origin_v), int16_t(x - l->origin_h));
        inked = (p >> 24) == 0 && (p & 0x00FFFFFFu) == colours[i];
      }
    EXPECT_TRUE(inked) << i;
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace text_documents_test
