#include <gtest/gtest.h>

#include <vector>

#include "app/databinding/PreferencesContents.h"
#include "app/document/document_wiring.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/EmbeddedSource.h"
#include "app/document/picture_fixture.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/FileSeams.h"
#include "app/document/seams/ImageEffectSeams.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/seams/WindowSeams.h"
#include "app/document/undo/UndoStack.h"
#include "app/services/StringTables.h"
#include "support/data_source_log.h"

namespace {

float& resized() {
  static float s = 0;
  return s;
}
std::vector<int>& notices() {
  static std::vector<int> n;
  return n;
}

// The application's contents folder, which names the flattened copy.
class ContentsNamed : public Quarn::Brushwerk::DataBinding::IPreferencesContents {
 public:
  TVXStringUTF8 GetPreferencesFileName() override { return TVXStringUTF8("p.xml"); }
  int16_t OpenPreferencesFile(const TVXStringUTF8&) override { return -43; }
  int16_t MakePreferencesFileRef(const TVXStringUTF8&, FSRef&) override { return -43; }
  TVXStringUTF8 GetContentsFolderPath() override { return TVXStringUTF8("Brushwerk "); }
  bool IsPreferencesItemUsable() override { return false; }
};

class EmbeddedSourceTest : public doctest::PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    reset_undo_state_for_tests();
    reset_document_seams_for_tests();
    install_document_services();
    reset_document_seams_for_tests();
    resized() = 0;
    notices().clear();
    install_seam_member(&DocumentImageEffectServices::resize_layer,
                        [](layer*, float scale) { resized() = scale; });
    install_seam_member(&DocumentWindowServices::open_copy_window, [](canvas*) { return true; });
    // The suffix with its space (the shipped text has none).
    ASSERT_TRUE(GetStringTables().ReadText(
        R"(<s><category key="Canvas"><string key="Painting Suffix" value=" Painting"/>)"
        R"(</category></s>)",
        false, false));
    bwtest::data_source_log_for_test().on_call = [](const bwtest::DataSourceLog::Call& c) {
      if (c.kind == 'f' && c.id == kDataSourceCSPaletteUpdate) notices().push_back(c.now ? 1 : 0);
    };
  }
  void TearDown() override {
    for (canvas* c : extra_) release_picture(c);
    picture_globals().clone_source = nullptr;
    reset_document_seams_for_tests();
    reset_document_seams_for_tests();
    reset_undo_state_for_tests();
    PictureTest::TearDown();
  }
  canvas* Source(int h, int w, uint32_t fill) {
    canvas* c = NewPicture(h, w, "/src.rif", fill, false);
    extra_.push_back(c);
    return c;
  }
  std::vector<canvas*> extra_;
};

TEST(QuickCloneName, SuffixOnceAndLowerCaseExtension) {
  EXPECT_EQ(quick_clone_name("Sketch.PNG", " S"), "Sketch S.png");
  EXPECT_EQ(quick_clone_name("Sketch S.png", " S"), "Sketch S.png");
  EXPECT_EQ(quick_clone_name("Sketch", " S"), "Sketch S");
  EXPECT_EQ(quick_clone_name("a.b.TIF", "-x"), "a.b-x.tif");
}

TEST_F(EmbeddedSourceTest, SmallSourceIsCentredAndReplacesTheOldOne) {
  canvas* d = Doc(100, 100, 0x00ffffff);
  canvas* src = Source(20, 40, 0x00123456);
  ASSERT_TRUE(place_source_image_layer(d, src));
  cruiser* l = find_source_image_layer(d);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->flags & kSourceImageFlags, kSourceImageFlags);
  EXPECT_EQ(l->bounds.left, 30);
  EXPECT_EQ(l->bounds.top, 40);
  EXPECT_EQ(resized(), 0.0f);
  EXPECT_EQ(notices(), std::vector<int>{1});
  EXPECT_EQ(flattened_copy_dirty(d), 1);
  // One group entry on the undo list.
  EXPECT_EQ(list_count(&d->undo_list), 1);

  // A new source image takes the old one's place; Undo brings the old one
  // back, and a document that is not current drops it.
  cruiser* first = find_source_image_layer(d);
  ASSERT_TRUE(place_source_image_layer(d, src));
  EXPECT_EQ(list_count(&d->children), 1);
  EXPECT_NE(find_source_image_layer(d), first);
  undo_command(false);
  EXPECT_EQ(list_count(&d->children), 1);
  EXPECT_EQ(find_source_image_layer(d), first);

  canvas* other = Doc(50, 50, 0x00ffffff, false);
  ASSERT_TRUE(place_source_image_layer(other, src));
  ASSERT_TRUE(place_source_image_layer(other, src));
  EXPECT_EQ(list_count(&other->children), 1);
}

TEST_F(EmbeddedSourceTest, LargeSourceIsScaledDown) {
  canvas* d = Doc(100, 100, 0x00ffffff);
  canvas* src = Source(100, 400, 0x00123456);
  ASSERT_TRUE(place_source_image_layer(d, src));
  EXPECT_FLOAT_EQ(resized(), 0.25f);
  cruiser* l = find_source_image_layer(d);
  // (100 / 0.25 - 400) / 2 = 0 across, (400 - 100) / 2 = 150 down.
  EXPECT_EQ(l->bounds.left, 0);
  EXPECT_EQ(l->bounds.top, 150);
}

TEST_F(EmbeddedSourceTest, FlattenedCopyShowsPaperAroundAndUnderTransparentBlack) {
  canvas* d = Doc(50, 60, 0x00ffffff);
  d->paper_colour = 0x00e0e0e0;
  canvas* src = Source(10, 20, 0x00102030);
  ASSERT_TRUE(place_source_image_layer(d, src));
  layer* l = static_cast<layer*>(find_source_image_layer(d));
  // Transparent black in the layer itself.
  uint32_t tb = 0xff000000u;
  ASSERT_TRUE(WritePictureRow(l->colour_plane.GetPicture(), l->content_v, l->content_h, 1, &tb));
  notices().clear();
  ContentsNamed contents;
  Quarn::Brushwerk::DataBinding::SetPreferencesContents(&contents);
  rebuild_flattened_copy(d);
  Quarn::Brushwerk::DataBinding::SetPreferencesContents(nullptr);
  picture* copy = d->flattened_copy;
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(static_cast<canvas*>(copy)->file_name.UTF8CString(), "Brushwerk Clone");
  EXPECT_EQ(picture_globals().clone_source, copy);
  EXPECT_EQ(flattened_copy_dirty(d), 0);
  EXPECT_EQ(notices(), std::vector<int>{0});
  EXPECT_EQ(Pixel(copy->colour_plane, 0, 0) & 0x00ffffffu, 0x00e0e0e0u);  // paper around
  EXPECT_EQ(Pixel(copy->colour_plane, 20, 20), 0xffe0e0e0u);              // transparent black
  EXPECT_EQ(Pixel(copy->colour_plane, 20, 21), 0xff102030u);              // source, top byte 0xff

  // Each change of the clone source is announced, so the clone points
  // leave the corners of a source that went.
  static int announced;
  announced = 0;
  void (*count)() = [] { ++announced; };
  clone_source_changed.connect(count);
  use_embedded_clone_source(d, false);
  EXPECT_EQ(picture_globals().clone_source, nullptr);
  EXPECT_EQ(announced, 1);
  use_embedded_clone_source(d, true);
  EXPECT_EQ(picture_globals().clone_source, copy);
  EXPECT_EQ(announced, 2);

  // The source layer gone: the copy goes too.
  unlink_floater(l);
  release_cruiser(l);
  rebuild_flattened_copy(d);
  EXPECT_EQ(d->flattened_copy, nullptr);
  EXPECT_EQ(picture_globals().clone_source, nullptr);
  EXPECT_EQ(announced, 3);
  clone_source_changed.disconnect(count);
}

TEST_F(EmbeddedSourceTest, QuickCloneRenamesOnce) {
  canvas* d = Doc(30, 30, 0x00ffffff);
  d->file_name.AssignUTF8("Sketch.PNG");
  ASSERT_TRUE(quick_clone_canvas(d));
  EXPECT_STREQ(d->file_name.UTF8CString(), "Sketch Painting.png");
  EXPECT_STREQ(d->source_name.UTF8CString(), "Sketch.PNG");
  ASSERT_TRUE(quick_clone_canvas(d));
  EXPECT_STREQ(d->file_name.UTF8CString(), "Sketch Painting.png");
  EXPECT_EQ(list_count(&d->children), 1);
}

}  // namespace
