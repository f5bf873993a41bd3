#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/document/CurrentFloater.h"
#include "app/document/EditCommands.h"
#include "app/document/UndoStack.h"
#include "picture_fixture.h"
#include "platform/clipboard.h"
#include "rip/PicDB.h"

namespace {

namespace p = bw::platform;

// --- Script records ---

TEST(EditRecords, ParsePrintAndStoredForm) {
  struct Case {
    const char* line;
    ScriptLineError error;
    int16_t type;
    bool positioned;
    int16_t left, top;
    size_t stored;
  };
  const Case cases[] = {
      {"cut", ScriptLineError::kNone, kRecordCut, false, 0, 0, 8},
      {"copy", ScriptLineError::kNone, kRecordCopy, false, 0, 0, 8},
      {"copy_merged", ScriptLineError::kNone, kRecordCopyMerged, false, 0, 0, 8},
      {"paste", ScriptLineError::kNone, kRecordPaste, false, 0, 0, 8},
      {"paste left 10 top 20", ScriptLineError::kNone, kRecordPaste, true, 10, 20, 12},
      {"paste left -99999 top 40000", ScriptLineError::kNone, kRecordPaste, true, -32000, 32000,
       12},
      {"paste_into_new_picture", ScriptLineError::kNone, kRecordPasteIntoNewPicture, false, 0, 0,
       8},
      {"clear", ScriptLineError::kNone, kRecordClear, false, 0, 0, 8},
      {"cut now", ScriptLineError::kTextLeft, 0, false, 0, 0, 0},
      {"paste left x top 1", ScriptLineError::kNotANumber, 0, false, 0, 0, 0},
      {"paste left 1", ScriptLineError::kLineEndedEarly, 0, false, 0, 0, 0},
      {"paste top 1 left 2", ScriptLineError::kWrongKeyword, 0, false, 0, 0, 0},
      {"paste left 1 top 2 more", ScriptLineError::kTextLeft, 0, false, 0, 0, 0},
      {"undo", ScriptLineError::kWrongKeyword, 0, false, 0, 0, 0},
      {"", ScriptLineError::kLineEndedEarly, 0, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EditRecord r;
    ASSERT_EQ(parse_edit_line(c.line, &r), c.error);
    if (c.error != ScriptLineError::kNone) continue;
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(r.positioned, c.positioned);
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.top, c.top);
    const std::vector<uint8_t> stored = encode_edit_record(r);
    ASSERT_EQ(stored.size(), c.stored);
    EXPECT_EQ(stored[0] << 8 | stored[1], uint16_t(c.type));
    EXPECT_EQ(stored[3], c.type == kRecordPasteIntoNewPicture ? 1 : 0);
    EditRecord back;
    ASSERT_TRUE(decode_edit_record(stored.data(), stored.size(), &back));
    EXPECT_EQ(print_edit_record(back), print_edit_record(r));
    EditRecord again;
    std::string printed = print_edit_record(r);
    ASSERT_EQ(printed.back(), '\r');
    ASSERT_EQ(parse_edit_line(printed, &again), ScriptLineError::kNone);
    EXPECT_EQ(again.left, r.left);
  }
  const uint8_t paste12[] = {0, 39, 0, 0, 0, 0, 0, 12, 0xff, 0xf6, 0, 20};
  EditRecord r;
  ASSERT_TRUE(decode_edit_record(paste12, sizeof paste12, &r));
  EXPECT_EQ(print_edit_record(r), "paste left -10 top 20\r");
  // A length that is not the size, or 12 bytes on another record, is refused.
  EXPECT_FALSE(decode_edit_record(paste12, 10, &r));
  uint8_t cut12[sizeof paste12];
  std::memcpy(cut12, paste12, sizeof cut12);
  cut12[1] = 37;
  EXPECT_FALSE(decode_edit_record(cut12, sizeof cut12, &r));
  EXPECT_EQ(edit_record_requirements(kRecordPaste), 0x22);
  EXPECT_EQ(edit_record_requirements(kRecordPasteIntoNewPicture), 0x20);
  EXPECT_EQ(edit_record_requirements(kRecordCopyMerged), 0x0a);
}

std::vector<std::string>& registered() {
  static std::vector<std::string> r;
  return r;
}

TEST(EditRecords, RegistrationAndMenuKeys) {
  registered().clear();
  register_edit_script_commands([](const char* name, int16_t type, uint16_t flags, uint8_t option) {
    registered().push_back(std::string(name) + ":" + std::to_string(type) + ":" +
                           std::to_string(flags) + ":" + std::to_string(option));
  });
  EXPECT_EQ(registered(), (std::vector<std::string>{
                              "cut:37:10:0", "copy:38:10:0", "copy_merged:343:10:0",
                              "paste:39:34:0", "paste_into_new_picture:40:32:1", "clear:41:10:0"}));
  // Without a document every command does nothing.
  EXPECT_FALSE(run_edit_menu_command("MenuEdit|Copy"));
  EXPECT_FALSE(run_edit_menu_command("MenuEdit|Undo"));
}

TEST(EditHelpers, ClipCopyRects) {
  struct Case {
    int16_t sx, sy, dx, dy, w, h;
    int16_t esx, esy, edx, edy, ew, eh;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 10, 10, 0, 0, 0, 0, 10, 10},
      {-3, 0, 5, 0, 10, 10, 0, 0, 8, 0, 7, 10},   // negative source moves both
      {0, 2, 0, -4, 10, 10, 0, 6, 0, 0, 10, 6},   // negative destination
      {15, 0, 0, 0, 10, 10, 15, 0, 0, 0, 5, 10},  // past the source's end
      {0, 0, 0, 0, 10, 30, 0, 0, 0, 0, 10, 20},   // past the destination's end
      {40, 0, 0, 0, 10, 10, 40, 0, 0, 0, 0, 10},  // wholly outside: size 0
  };
  for (const Case& c : cases) {
    int16_t sx = c.sx, sy = c.sy, dx = c.dx, dy = c.dy, w = c.w, h = c.h;
    clip_copy_rects(&sx, &sy, &dx, &dy, &w, &h, 20, 30, 40, 20);
    EXPECT_EQ((std::vector<int>{sx, sy, dx, dy, w, h}),
              (std::vector<int>{c.esx, c.esy, c.edx, c.edy, c.ew, c.eh}));
  }
}

TEST(EditHelpers, ImportSizeLimits) {
  int32_t w = 0, h = 0;
  EXPECT_TRUE(import_size_acceptable(8000, 8000, &w, &h));
  EXPECT_EQ(w, 8000);
  EXPECT_FALSE(import_size_acceptable(8001, 8000, &w, &h));
  // A side beyond what a picture may have, though the product is small.
  EXPECT_FALSE(import_size_acceptable(20000, 100, &w, &h));
  EXPECT_FALSE(import_size_acceptable(40000, 1, &w, &h));
  EXPECT_FALSE(import_size_acceptable(0, 100, &w, &h));
  EXPECT_FALSE(import_size_acceptable(std::nan(""), 100, &w, &h));
  EXPECT_TRUE(import_size_acceptable(16382, 3906.9, &w, &h));
  EXPECT_EQ(h, 3906);
}

// --- Commands on documents ---

std::vector<int16_t>& alerts() {
  static std::vector<int16_t> a;
  return a;
}
std::vector<uint8_t>& script() {
  static std::vector<uint8_t> s;
  return s;
}
bool& selection_active() {
  static bool s = false;
  return s;
}

class EditCommandsTest : public doctest::PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    reset_undo_state_for_tests();
    reset_current_floater_state();
    reset_edit_commands_for_tests();
    reset_document_data_sources();
    alerts().clear();
    script().clear();
    selection_active() = false;
    DocumentServices& s = document_services();
    s.app.show_alert = [](int16_t id) { alerts().push_back(id); };
    s.scripts.write_script_field = [](const void* data, int32_t size, int16_t) {
      const auto* b = static_cast<const uint8_t*>(data);
      script().insert(script().end(), b, b + size);
    };
    s.layer_commands.has_active_selection = [](canvas*, bool* floating) {
      *floating = false;
      return selection_active();
    };
  }
  void TearDown() override {
    reset_edit_commands_for_tests();
    reset_undo_state_for_tests();
    reset_current_floater_state();
    PictureTest::TearDown();
  }

  // A canvas of 40 x 40 with the selection {10, 10, 20, 30}: mask 0 inside,
  // 255 outside, and 128 on row 12.
  canvas* SelectedDoc(uint32_t colour) {
    canvas* d = Doc(40, 40, colour & 0x00ffffffu);
    std::vector<uint32_t> row(40);
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) {
        uint32_t m = (y >= 10 && y < 20 && x >= 10 && x < 30) ? 0 : 255;
        if (y == 12 && m == 0) m = 128;
        row[size_t(x)] = (m << 24) | (colour & 0x00ffffffu);
      }
      EXPECT_TRUE(WritePictureRow(d->colour_plane.GetPicture(), y, 0, 40, row.data()));
    }
    d->marquee_rect = QDRect{10, 10, 20, 30};
    selection_active() = true;
    return d;
  }

  // A plain layer over the whole canvas, linked and current.
  layer* AddLayer(canvas* d, uint32_t fill) {
    layer* l = new_layer(d->height, d->width, fill);
    EXPECT_NE(l, nullptr);
    l->bounds = QDRect{0, 0, d->height, d->width};
    append_child(d, l);
    d->current_floater = l;
    return l;
  }
};

TEST_F(EditCommandsTest, CopyOfCanvasSelectionTakesTheMaskAsTransparency) {
  canvas* d = SelectedDoc(0x00336699);
  ASSERT_TRUE(copy_command());
  cruiser* c = get_clipboard().content;
  ASSERT_NE(c, nullptr);
  auto* l = static_cast<layer*>(c);
  EXPECT_EQ(l->bounds.top, 10);
  EXPECT_EQ(l->bounds.right, 30);
  EXPECT_EQ(Pixel(l->colour_plane, 0, 0), 0x00336699u);
  EXPECT_EQ(Pixel(l->colour_plane, 2, 5), 0x80336699u);
  EXPECT_EQ(l->masking_options[1], 1);
  EXPECT_EQ(l->depth_method, 1);
  EXPECT_EQ(get_clipboard().source_document, d);
  EXPECT_TRUE(get_clipboard().own_content_promised);
  // The record: header alone, type 38.
  ASSERT_EQ(script().size(), 8u);
  int16_t type = 0;
  std::memcpy(&type, script().data(), 2);
  EXPECT_EQ(type, kRecordCopy);
  EXPECT_TRUE(document_data_sources().enable_paste.GetValue());
  EXPECT_TRUE(document_data_sources().enable_copy.GetValue());
}

TEST_F(EditCommandsTest, CopyOfShapedSelectionOnLayerKeepsTheLargerTransparency) {
  canvas* d = SelectedDoc(0x00000000);
  layer* l = AddLayer(d, 0x40abcdefu);
  ASSERT_TRUE(copy_command());
  auto* c = static_cast<layer*>(get_clipboard().content);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Pixel(c->colour_plane, 0, 0), 0x40abcdefu);  // mask 0: its own
  EXPECT_EQ(Pixel(c->colour_plane, 2, 0), 0x80abcdefu);  // mask 128 wins
  EXPECT_EQ(c->layer_opacity, l->layer_opacity);
}

TEST_F(EditCommandsTest, CopyWithNothingToCopyLeavesBothClipboardsAlone) {
  Doc(20, 20, 0x00ffffff);
  ASSERT_TRUE(put_pasteboard_text("kept"));
  layer* old = new_layer(4, 4, 0);
  get_clipboard().content = old;
  EXPECT_FALSE(copy_command());
  EXPECT_FALSE(copy_merged_command());
  EXPECT_EQ(get_clipboard().content, old);
  EXPECT_EQ(pasteboard_text_length(), 4);
  EXPECT_TRUE(script().empty());
}

TEST_F(EditCommandsTest, CopyMergedWithoutSelectionIsOpaque) {
  canvas* d = Doc(30, 30, 0xff123456u);
  AddLayer(d, 0xff000000u);
  ASSERT_TRUE(copy_merged_command());
  auto* c = static_cast<layer*>(get_clipboard().content);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->bounds.bottom, 30);
  for (int y : {0, 15, 29})
    for (int x : {0, 29}) EXPECT_EQ(Pixel(c->colour_plane, y, x) >> 24, 0u);
  EXPECT_EQ(c->layer_opacity, 0xFFFF);
}

TEST_F(EditCommandsTest, PromisesFollowTheAlphaOptionAndExportStraightAlpha) {
  SelectedDoc(0x00102030);
  ASSERT_TRUE(copy_command());
  EXPECT_TRUE(p::ClipboardFlavorPromised(p::kFlavorPDF));
  EXPECT_TRUE(p::ClipboardFlavorPromised(p::kFlavorTIFF));
  EXPECT_TRUE(p::ClipboardFlavorPromised(p::kFlavorPICT));

  static RgbaImage encoded;
  edit_services().encode_native_picture = [](const RgbaImage& pic, uint32_t,
                                             std::vector<uint8_t>* out) {
    encoded = pic;
    out->assign({'%', 'P', 'D', 'F'});
    return true;
  };
  std::vector<uint8_t> data;
  ASSERT_TRUE(p::GetClipboardFlavor(p::kFlavorPDF, data));
  EXPECT_EQ(data.size(), 4u);
  ASSERT_EQ(encoded.width, 20);
  ASSERT_EQ(encoded.height, 10);
  // Row 0 is fully selected (opaque), row 2 half.
  EXPECT_EQ((std::vector<int>{encoded.rgba[0], encoded.rgba[1], encoded.rgba[2], encoded.rgba[3]}),
            (std::vector<int>{0x10, 0x20, 0x30, 255}));
  EXPECT_EQ(encoded.rgba[size_t(2 * 20 * 4 + 3)], 255 - 128);
  // No QuickDraw pictures are made here: refused, nothing on the clipboard.
  EXPECT_EQ(p::ClipboardFlavorSize(p::kFlavorPICT), -1);
  // Still ours: an import does not replace the content.
  cruiser* content = get_clipboard().content;
  EXPECT_FALSE(import_pasteboard_image());
  EXPECT_EQ(get_clipboard().content, content);

  edit_services().alpha_option = [] { return false; };
  ASSERT_TRUE(copy_command());
  EXPECT_TRUE(p::ClipboardFlavorPromised(p::kFlavorPDF));
  EXPECT_FALSE(p::ClipboardFlavorPromised(p::kFlavorTIFF));
  EXPECT_TRUE(p::ClipboardFlavorPromised(p::kFlavorPICT));
}

struct FakePdf {
  static double& width() {
    static double w = 3;
    return w;
  }
};

TEST_F(EditCommandsTest, ForeignPdfIsImportedAndBadDataChangesNothing) {
  Doc(20, 20, 0x00ffffff);
  edit_services().pdf_page_size = [](const uint8_t* data, size_t size, double* w, double* h) {
    if (size < 4 || std::memcmp(data, "%PDF", 4) != 0) return false;
    *w = FakePdf::width();
    *h = 2;
    return true;
  };
  edit_services().draw_pdf_page = [](const uint8_t*, size_t, RgbaImage* out) {
    out->rgba.assign(size_t(out->width) * size_t(out->height) * 4, 0);
    out->rgba[0] = 0x11;
    out->rgba[1] = 0x22;
    out->rgba[2] = 0x33;
    out->rgba[3] = 0xff;
    return true;
  };
  layer* old = new_layer(4, 4, 0);
  get_clipboard().content = old;

  // Corrupt data: alert 64, content kept.
  ASSERT_TRUE(p::ClearClipboard());
  ASSERT_TRUE(p::PutClipboardFlavor(p::kFlavorPDF, "junk", 4));
  EXPECT_FALSE(import_pasteboard_image());
  EXPECT_EQ(alerts(), std::vector<int16_t>{kAlertImportFailed});
  EXPECT_EQ(get_clipboard().content, old);
  // A page wider than a picture may be: refused the same way.
  FakePdf::width() = 20000;
  ASSERT_TRUE(p::PutClipboardFlavor(p::kFlavorPDF, "%PDF", 4));
  EXPECT_FALSE(import_pasteboard_image());
  EXPECT_EQ(get_clipboard().content, old);

  FakePdf::width() = 3;
  ASSERT_TRUE(import_pasteboard_image());
  auto* l = static_cast<layer*>(get_clipboard().content);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->bounds.right, 3);
  EXPECT_EQ(l->bounds.bottom, 2);
  EXPECT_EQ(Pixel(l->colour_plane, 0, 0), 0x00112233u);
  EXPECT_EQ(Pixel(l->colour_plane, 1, 2) >> 24, 0xffu);
  EXPECT_EQ(get_clipboard().source_document, nullptr);
}

TEST_F(EditCommandsTest, PastePlacesTheCopyAndRecordsItsPosition) {
  canvas* d = Doc(100, 100, 0x00ffffff);
  layer* content = new_layer(10, 20, 0x00aabbccu);
  content->bounds = QDRect{0, 0, 10, 20};
  get_clipboard().content = content;
  ASSERT_TRUE(paste_command(true, 10, 20));
  cruiser* pasted = d->current_floater;
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted->bounds.left, 10);
  EXPECT_EQ(pasted->bounds.top, 20);
  EXPECT_EQ(pasted->bounds.right, 30);
  EXPECT_EQ(last_child(d), pasted);
  ASSERT_EQ(script().size(), 12u);
  int32_t length = 0;
  int16_t left = 0, top = 0;
  std::memcpy(&length, script().data() + 4, 4);
  std::memcpy(&left, script().data() + 8, 2);
  std::memcpy(&top, script().data() + 10, 2);
  EXPECT_EQ((std::vector<int>{length, left, top}), (std::vector<int>{12, 10, 20}));

  // Centred on the view: the picture centre (16.16) minus half the size.
  d->picture_centre = LongPoint{50 << 16, 40 << 16};
  ASSERT_TRUE(paste_command(false, 0, 0));
  EXPECT_EQ(d->current_floater->bounds.left, 40);
  EXPECT_EQ(d->current_floater->bounds.top, 35);
  EXPECT_EQ(next_floater(pasted, &d->children), d->current_floater);
  EXPECT_EQ(pasted->selected, 0);
}

TEST_F(EditCommandsTest, PasteInPlaceOfOwnContentPutsItBack) {
  canvas* d = SelectedDoc(0x00445566);
  ASSERT_TRUE(copy_command());
  d->picture_centre = LongPoint{5 << 16, 5 << 16};
  ASSERT_TRUE(paste_in_place_command());
  ASSERT_NE(d->current_floater, nullptr);
  EXPECT_EQ(d->current_floater->bounds.left, 10);
  EXPECT_EQ(d->current_floater->bounds.top, 10);
  EXPECT_FALSE(get_clipboard().paste_in_place);
}

TEST_F(EditCommandsTest, CutOfPixelLayerWithoutSelectionDoesNothing) {
  canvas* d = Doc(20, 20, 0x00ffffff);
  layer* l = AddLayer(d, 0x00010203u);
  EXPECT_FALSE(cut_command());
  EXPECT_EQ(Pixel(l->colour_plane, 5, 5), 0x00010203u);
  EXPECT_EQ(get_clipboard().content, nullptr);
  EXPECT_TRUE(script().empty());
}

TEST_F(EditCommandsTest, CutOfSelectionOnLayerCanBeUndone) {
  canvas* d = SelectedDoc(0x00000000);
  layer* l = AddLayer(d, 0x00102030u);
  ASSERT_TRUE(cut_command());
  EXPECT_EQ(Pixel(l->colour_plane, 15, 15), 0xff000000u);  // selected: gone
  EXPECT_EQ(Pixel(l->colour_plane, 5, 5), 0x00102030u);    // outside: kept
  ASSERT_NE(get_clipboard().content, nullptr);
  ASSERT_EQ(script().size(), 8u);  // the copy's own record is held back
  int16_t type = 0;
  std::memcpy(&type, script().data(), 2);
  EXPECT_EQ(type, kRecordCut);
  undo_command(false);
  EXPECT_EQ(Pixel(l->colour_plane, 15, 15), 0x00102030u);
}

TEST_F(EditCommandsTest, ClearOfCanvasSelectionFillsWithPaper) {
  canvas* d = SelectedDoc(0x00112233);
  d->paper_colour = 0x00fefefe;
  ASSERT_TRUE(clear_command(true));
  EXPECT_EQ(Pixel(d->colour_plane, 15, 15), 0x00fefefeu);
  // Half selected (mask 128): half way to the paper.
  EXPECT_EQ(Pixel(d->colour_plane, 12, 15), 0x80879098u);
  EXPECT_EQ(Pixel(d->colour_plane, 5, 5), 0xff112233u);
  EXPECT_TRUE(script().empty());  // a canvas clear is not recorded
}

TEST_F(EditCommandsTest, PasteIntoNewPictureTakesOnlyPixelLayers) {
  Doc(20, 20, 0x00ffffff);
  shape* s = new shape();
  get_clipboard().content = s;
  EXPECT_FALSE(paste_into_new_picture());
}

}  // namespace
