#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "BrushEngine/dabs/WetPaint.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/document/DocumentScriptCommands.h"
#include "app/document/document_wiring.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/EditCommands.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/picture_fixture.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ColourSeams.h"
#include "app/document/seams/FormatSeams.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/seams/ToolSeams.h"
#include "app/document/seams/WetMediaSeams.h"
#include "app/document/seams/WindowSeams.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/services/Alerts.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "platform/os/pdf_image.h"
#include "platform/toolbox/clipboard.h"
#include "rip/PicDB.h"
#include "rip/Renderer.h"
#include "support/described_fields.h"
#include "support/feature_rule.h"
#include "support/one_page_pdf.h"
#include "support/progress_watch.h"

using namespace bw::scriptcore;

namespace {

namespace p = bw::platform;

// The import as the Paste command or the program's activation makes it:
// what it answers is shown, unless there was nothing to tell.
bool imported() {
  const Status status = import_pasteboard_image();
  report_unless_cancelled(status);
  return status.ok();
}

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

std::vector<ScriptFieldDescription>& described() {
  static std::vector<ScriptFieldDescription> d;
  return d;
}

TEST(EditRecords, PasteDescribesItsPosition) {
  described().clear();
  bwtest::capture_described_fields(
      [](const ScriptFieldDescription& f) { described().push_back(f); });
  EditRecord r;
  r.type = kRecordPaste;
  std::vector<uint8_t> stored = encode_edit_record(r);
  EXPECT_TRUE(list_edit_record(stored.data(), stored.size(), 100));
  EXPECT_TRUE(described().empty());
  r.positioned = true;
  stored = encode_edit_record(r);
  EXPECT_TRUE(list_edit_record(stored.data(), stored.size(), 100));
  ASSERT_EQ(described().size(), 2u);
  EXPECT_EQ(described()[0].position, 108);
  EXPECT_EQ(described()[1].position, 110);
  EXPECT_EQ(described()[1].kind, kFieldInteger16);
  EXPECT_EQ(described()[1].maximum, 32000);
  EXPECT_FALSE(list_edit_record(stored.data(), 9, 0));
  bwtest::capture_described_fields(nullptr);
}

// The six commands as the document registers them: name, record type,
// requirement flags and whether playing switches documents.
TEST(EditRecords, RegistrationAndMenuKeys) {
  reset_script_command_specs_for_tests();
  register_document_script_commands();
  std::vector<std::string> registered;
  for (int16_t type : {kRecordCut, kRecordCopy, kRecordCopyMerged, kRecordPaste,
                       kRecordPasteIntoNewPicture, kRecordClear}) {
    const ScriptCommandDecl* decl = script_command_decl_of_type(type);
    ASSERT_NE(decl, nullptr) << type;
    EXPECT_NE(decl->entries.play, nullptr) << type;
    registered.push_back(std::string(decl->name) + ":" + std::to_string(decl->type) + ":" +
                         std::to_string(decl->flags) + ":" +
                         std::to_string(decl->play_options & kPlaySwitchesDocument));
  }
  reset_script_command_specs_for_tests();
  EXPECT_EQ(registered, (std::vector<std::string>{
                            "cut:37:10:0", "copy:38:10:0", "copy_merged:343:10:0", "paste:39:34:0",
                            "paste_into_new_picture:40:32:1", "clear:41:10:0"}));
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

class EditCommandsTest : public doctest::PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    reset_undo_state_for_tests();
    reset_current_floater_for_tests();
    reset_edit_commands_for_tests();
    reset_document_data_sources_for_tests();
    alerts().clear();
    script().clear();
    set_shown_message_watcher([](int16_t id) { alerts().push_back(id); });
    install_seam_member(&DocumentScriptServices::write_script_field,
                        [](const void* data, int32_t size, int16_t) {
                          const auto* b = static_cast<const uint8_t*>(data);
                          script().insert(script().end(), b, b + size);
                        });
  }
  void TearDown() override {
    reset_edit_commands_for_tests();
    reset_undo_state_for_tests();
    reset_current_floater_for_tests();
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
    d->marquee_shown = 1;
    d->selection_active = 1;
    d->has_marquee = 1;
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

// Undo and Redo bring the Edit states up to date: a paste into a document
// without layers makes a current layer to copy from; Undo takes it away.
TEST_F(EditCommandsTest, UndoAndRedoRefreshTheEditStates) {
  install_document_services();
  SelectedDoc(0x00336699);
  ASSERT_TRUE(copy_command());
  canvas* d = Doc(40, 40, 0x00ffffff);
  set_current_picture(d);
  update_clipboard_commands();
  EXPECT_FALSE(document_data_sources().enable_copy.GetValue());
  ASSERT_TRUE(paste_command(false, 0, 0));
  ASSERT_NE(d->current_floater, nullptr);
  EXPECT_TRUE(document_data_sources().enable_copy.GetValue());
  undo_command(false);
  EXPECT_EQ(d->current_floater, nullptr);
  EXPECT_FALSE(document_data_sources().enable_copy.GetValue());
  EXPECT_FALSE(document_data_sources().enable_cut.GetValue());
  redo_command();
  EXPECT_NE(d->current_floater, nullptr);
  EXPECT_TRUE(document_data_sources().enable_copy.GetValue());
  EXPECT_TRUE(document_data_sources().enable_cut.GetValue());
  // The entries hold the pasted layer: emptied before the canvas goes.
  reset_undo_state_for_tests();
  reset_document_seams_for_tests();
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

// A liquid-ink layer's selection copied short of memory for the copy's ink
// buffers: the copy tells that once, and no failed undo after it.
TEST_F(EditCommandsTest, ACopyWhoseWetLayerCannotBeMadeTellsWhyOnce) {
  canvas* d = SelectedDoc(0x00000000);
  layer* ink = AddLayer(d, 0x00abcdefu);
  ink->kind = kFloaterLiquidInk;
  // The maker as the wet-media area's: it reports the buffers' shortage and
  // makes nothing.
  install_seam_member(&DocumentWetMediaServices::new_liquid_ink_layer,
                      [](canvas*, const QDRect*) -> layer* {
                        report_failure(Status::alert(kAlertOutOfMemory));
                        return nullptr;
                      });
  EXPECT_FALSE(copy_command());
  EXPECT_EQ(alerts(), std::vector<int16_t>{kAlertOutOfMemory});
  EXPECT_EQ(get_clipboard().content, nullptr);
  ink->kind = kFloaterPixel;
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

// While a text layer's editor is open the Edit commands go to it and leave
// the document and the clipboard alone; once it closes they work again.
TEST_F(EditCommandsTest, AnOpenTextEditorTakesTheEditCommands) {
  canvas* d = SelectedDoc(0x00336699);
  struct Editor : TextLayerEditor {
    std::vector<int16_t> commands;
    void edit_command(int16_t command) override { commands.push_back(command); }
  } editor;
  set_open_text_editor(&editor);
  EXPECT_EQ(open_text_editor(), &editor);
  EXPECT_FALSE(cut_command());
  EXPECT_FALSE(copy_command());
  EXPECT_FALSE(paste_command(false, 0, 0));
  EXPECT_FALSE(clear_command(false));
  EXPECT_EQ(editor.commands, (std::vector<int16_t>{kEditCut, kEditCopy, kEditPaste, kEditClear}));
  EXPECT_EQ(get_clipboard().content, nullptr);
  EXPECT_TRUE(list_is_empty(&d->children));  // nothing pasted
  EXPECT_TRUE(script().empty());
  set_open_text_editor(nullptr);
  EXPECT_TRUE(copy_command());
  EXPECT_NE(get_clipboard().content, nullptr);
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

// Only flavours something can produce are promised: PDF always, TIFF with
// the alpha option and an encoder, PICT with the picture codec.
TEST_F(EditCommandsTest, PromisesFollowTheAlphaOptionAndTheInstalledEncoders) {
  SelectedDoc(0x00102030);
  ASSERT_TRUE(copy_command());
  EXPECT_TRUE(p::ClipboardFlavorPromised(p::kFlavorPDF));
  EXPECT_FALSE(p::ClipboardFlavorPromised(p::kFlavorTIFF));
  EXPECT_FALSE(p::ClipboardFlavorPromised(p::kFlavorPICT));
  EXPECT_EQ(p::ClipboardFlavorSize(p::kFlavorTIFF), -1);
  EXPECT_EQ(p::ClipboardFlavorSize(p::kFlavorPICT), -1);
  EXPECT_TRUE(alerts().empty());

  static RgbaImage encoded;
  static std::vector<uint32_t> pict_row0;
  install_seam_member(&DocumentFormatServices::encode_native_picture,
                      [](const RgbaImage& pic, uint32_t flavor, std::vector<uint8_t>* out) {
                        encoded = pic;
                        if (flavor == p::kFlavorTIFF)
                          out->assign({'I', 'I', '*', 0});
                        else
                          out->assign({'%', 'P', 'D', 'F'});
                        return true;
                      });
  install_seam_member(
      &DocumentQuickDrawServices::encode_pict,
      [](int32_t height, int32_t width, bool (*row)(void* context, int32_t y, uint32_t* pixels),
         void* context, std::vector<uint8_t>* out) {
        pict_row0.assign(static_cast<size_t>(width), 0);
        if (height < 1 || !row(context, 0, pict_row0.data())) return false;
        out->assign({'P', 'I', 'C', 'T'});
        return true;
      });
  ASSERT_TRUE(copy_command());
  EXPECT_TRUE(p::ClipboardFlavorPromised(p::kFlavorPDF));
  EXPECT_TRUE(p::ClipboardFlavorPromised(p::kFlavorTIFF));
  EXPECT_TRUE(p::ClipboardFlavorPromised(p::kFlavorPICT));
  std::vector<uint8_t> data;
  ASSERT_TRUE(p::GetClipboardFlavor(p::kFlavorPDF, data));
  EXPECT_EQ(data.size(), 4u);
  ASSERT_EQ(encoded.width, 20);
  ASSERT_EQ(encoded.height, 10);
  // Row 0 is fully selected (opaque), row 2 half: straight alpha.
  EXPECT_EQ((std::vector<int>{encoded.rgba[0], encoded.rgba[1], encoded.rgba[2], encoded.rgba[3]}),
            (std::vector<int>{0x10, 0x20, 0x30, 255}));
  EXPECT_EQ(encoded.rgba[size_t(2 * 20 * 4 + 3)], 255 - 128);
  ASSERT_TRUE(p::GetClipboardFlavor(p::kFlavorTIFF, data));
  EXPECT_EQ(data, (std::vector<uint8_t>{'I', 'I', '*', 0}));
  ASSERT_TRUE(p::GetClipboardFlavor(p::kFlavorPICT, data));
  EXPECT_EQ(data, (std::vector<uint8_t>{'P', 'I', 'C', 'T'}));
  ASSERT_EQ(pict_row0.size(), 20u);
  EXPECT_EQ(pict_row0[0], 0x00102030u);
  EXPECT_TRUE(alerts().empty());
  // Still ours: an import does not replace the content.
  cruiser* content = get_clipboard().content;
  EXPECT_FALSE(imported());
  EXPECT_EQ(get_clipboard().content, content);

  edit_options().clipboard_with_alpha = false;
  ASSERT_TRUE(copy_command());
  EXPECT_TRUE(p::ClipboardFlavorPromised(p::kFlavorPDF));
  EXPECT_FALSE(p::ClipboardFlavorPromised(p::kFlavorTIFF));
  EXPECT_TRUE(p::ClipboardFlavorPromised(p::kFlavorPICT));
}

TEST_F(EditCommandsTest, ForeignPdfIsImportedAndBadDataChangesNothing) {
  Doc(20, 20, 0x00ffffff);
  auto put_pdf = [](const std::vector<uint8_t>& pdf) {
    ASSERT_TRUE(p::ClearClipboard());
    ASSERT_TRUE(p::PutClipboardFlavor(p::kFlavorPDF, pdf.data(), pdf.size()));
  };
  layer* old = new_layer(4, 4, 0);
  get_clipboard().content = old;

  // Corrupt data: alert 64, content kept.
  ASSERT_TRUE(p::ClearClipboard());
  ASSERT_TRUE(p::PutClipboardFlavor(p::kFlavorPDF, "junk", 4));
  EXPECT_FALSE(imported());
  EXPECT_EQ(alerts(), std::vector<int16_t>{kAlertImportFailed});
  EXPECT_EQ(get_clipboard().content, old);
  // A page wider than a picture may be, or of more than 64,000,000 pixels:
  // refused the same way.
  for (const char* box : {"/MediaBox [0 0 20000 2]", "/MediaBox [0 0 8001 8000]"}) {
    SCOPED_TRACE(box);
    alerts().clear();
    put_pdf(testpdf::OnePagePdf(box));
    EXPECT_FALSE(imported());
    EXPECT_EQ(alerts(), std::vector<int16_t>{kAlertImportFailed});
    EXPECT_EQ(get_clipboard().content, old);
  }

  // A page of 3 x 2 points whose top left point alone is painted.
  put_pdf(testpdf::OnePagePdf("/MediaBox [0 0 3 2]", "0.066667 0.133333 0.2 rg 0 1 1 1 re f\n"));
  const uint32_t progress_shown = progress_begin_count();
  ASSERT_TRUE(imported());
  EXPECT_EQ(progress_begin_count(), progress_shown + 1);
  EXPECT_EQ(progress_depth(), 0);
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
  // Played from its script line, the record puts the copy at the same place.
  EditRecord played;
  ASSERT_EQ(parse_edit_line("paste left 10 top 20", &played), ScriptLineError::kNone);
  ASSERT_EQ(encode_edit_record(played).size(), 12u);
  ASSERT_TRUE(play_edit_record(played));
  EXPECT_EQ(d->current_floater->bounds.left, 10);
  EXPECT_EQ(d->current_floater->bounds.top, 20);
  pasted = d->current_floater;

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

// --- The services of other subsystems, seen through their seams ---

// What the fakes saw.
struct EditSeen {
  static EditSeen& get() {
    static EditSeen s;
    return s;
  }
  std::vector<std::string> calls;
  canvas* window = nullptr;
  bool window_ok = true;
  bool text_copies = false;
  Renderer::CEmap lighting;
  // What making or copying the impasto map answers.
  Status impasto;
};

// Text layers that are bound to the document they are pasted into, and
// copied when the test lets them.
struct EditText : TextKind {
  void bind_to_document(cruiser*, canvas*) override {
    EditSeen::get().calls.push_back("text bound");
  }
  cruiser* copy(cruiser* t) override {
    if (!EditSeen::get().text_copies) return nullptr;
    auto* copy = new text_cruiser();
    copy->bounds = t->bounds;
    return copy;
  }
};

void install_seam_fakes() {
  EditSeen::get() = EditSeen{};
  install_seam_member(&DocumentWetMediaServices::copy_impasto_map,
                      [](const ImpastoMap*) -> Result<ImpastoMap*> {
                        EditSeen::get().calls.push_back("impasto copied");
                        if (!EditSeen::get().impasto.ok()) return EditSeen::get().impasto;
                        // opaque: never deleted here
                        return reinterpret_cast<ImpastoMap*>(&EditSeen::get().lighting);
                      });
  install_seam_member(&DocumentWetMediaServices::ensure_impasto_map, [](canvas*) {
    EditSeen::get().calls.push_back("impasto map");
    return EditSeen::get().impasto;
  });
  install_seam_member(&DocumentWetMediaServices::impasto_lighting,
                      [](ImpastoMap* m) { return reinterpret_cast<Renderer::CEmap*>(m); });
  register_text_kind(std::make_unique<EditText>());
  install_seam_member(&DocumentToolServices::choose_tool, [](int16_t tool) {
    EditSeen::get().calls.push_back("tool " + std::to_string(tool));
  });
  install_seam_member(&DocumentWindowServices::open_document_window, [](canvas* c) {
    EditSeen::get().window = c;
    return EditSeen::get().window_ok;
  });
}

bool seen(const std::string& call) {
  const auto& c = EditSeen::get().calls;
  return std::find(c.begin(), c.end(), call) != c.end();
}

class EditSeamTest : public EditCommandsTest {
 protected:
  void SetUp() override {
    EditCommandsTest::SetUp();
    install_seam_fakes();
  }
};

TEST_F(EditSeamTest, CopyTellsPlainFromShapedSelections) {
  canvas* d = SelectedDoc(0x00000000);
  append_frisket(&d->friskets, seltest::square(10, 10, 10, kFrisketSelected));
  layer* l = AddLayer(d, 0x40abcdefu);
  l->feathered = 1;
  l->feather = 3 << 16;
  // A rectangular marquee: the layer's pixels as they are, no friskets.
  d->selection_active = 1;
  d->rect_selection = 1;
  ASSERT_TRUE(copy_command());
  auto* c = static_cast<layer*>(get_clipboard().content);
  EXPECT_EQ(Pixel(c->colour_plane, 2, 0), 0x40abcdefu);
  EXPECT_EQ(c->feathered, 0);
  EXPECT_TRUE(list_is_empty(&c->friskets));
  // Shaped: the mask raises transparency, and the selection's friskets come
  // along, moved onto the copy's corner, with the target's feather.
  d->rect_selection = 0;
  ASSERT_TRUE(copy_command());
  c = static_cast<layer*>(get_clipboard().content);
  EXPECT_EQ(Pixel(c->colour_plane, 2, 0), 0x80abcdefu);
  ASSERT_EQ(list_count(&c->friskets), 1);
  EXPECT_EQ(frisket_of(c->friskets.next)->points[0].x, 0);  // (10, 10) onto the corner
  EXPECT_EQ(frisket_of(c->friskets.next)->points[0].y, 0);
  EXPECT_EQ(c->feathered, 1);
  EXPECT_EQ(c->feather, 3 << 16);
}

TEST_F(EditSeamTest, CopyTakesDepthImpastoAndWetPaint) {
  canvas* d = SelectedDoc(0x00000000);
  ASSERT_TRUE(d->depth_plane.Create(d, 40, 40, 0x00000100, kPixelInt32, 1, 0, 0));
  Put(d->depth_plane, 15, 15, 0x00010300u);
  Put(d->depth_plane, 12, 15, 0x00010000u);
  d->impasto_shown = 1;
  d->emap = reinterpret_cast<ImpastoMap*>(&EditSeen::get().lighting);  // opaque, only passed on
  d->wet_paint_state = new WetPaintRecord;
  ASSERT_TRUE(copy_command());
  auto* c = static_cast<layer*>(get_clipboard().content);
  ASSERT_TRUE(c->depth_plane.IsValid());
  EXPECT_EQ(Pixel(c->depth_plane, 5, 5), 0x00010300u);  // selected: kept
  // Mask 128 on row 12: half way to the fill's depth (0x0100 low half).
  const uint32_t weight = 128 * 257;
  const uint32_t blended = (256 * weight + (65535 - weight) * 0 + 32768) >> 16;
  EXPECT_EQ(Pixel(c->depth_plane, 2, 5), 0x00010000u | blended);
  EXPECT_EQ(c->depth_method, 1);
  EXPECT_EQ(get_clipboard().impasto_map, reinterpret_cast<ImpastoMap*>(&EditSeen::get().lighting));
  // The copy has a wet-paint record of its own.
  EXPECT_NE(c->wet_paint_state, nullptr);
  EXPECT_NE(c->wet_paint_state, d->wet_paint_state);
  get_clipboard().impasto_map = nullptr;  // the fake map is not deleted
  d->emap = nullptr;
}

// Without memory for the impasto map, each command says so once: a copy
// fails (its lighting would be missing), a paste lands without showing the
// depth, a paste into a new picture makes none.
TEST_F(EditSeamTest, AnImpastoMapThatCannotBeMadeIsToldOnceByTheCommand) {
  EditSeen::get().impasto = Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  canvas* d = SelectedDoc(0x00000000);
  ASSERT_TRUE(d->depth_plane.Create(d, 40, 40, 0x00000100, kPixelInt32, 1, 0, 0));
  d->impasto_shown = 1;
  d->emap = reinterpret_cast<ImpastoMap*>(&EditSeen::get().lighting);  // opaque, only passed on
  EXPECT_FALSE(copy_command());
  EXPECT_TRUE(seen("impasto copied"));
  EXPECT_EQ(alerts(), std::vector<int16_t>{kAlertOutOfMemory});
  EXPECT_EQ(get_clipboard().content, nullptr);
  EXPECT_EQ(get_clipboard().impasto_map, nullptr);
  d->emap = nullptr;

  d->impasto_shown = 0;
  layer* content = new_layer(10, 10, 0x00aabbccu);
  content->bounds = QDRect{0, 0, 10, 10};
  ASSERT_TRUE(content->depth_plane.Create(content, 10, 10, 0x00080000, kPixelInt32, 1, 0, 0));
  content->depth_method = 2;
  get_clipboard().content = content;
  alerts().clear();
  ASSERT_TRUE(paste_command(true, 5, 5));
  EXPECT_EQ(alerts(), std::vector<int16_t>{kAlertOutOfMemory});
  EXPECT_EQ(d->impasto_shown, 0);
  auto* pasted = dynamic_cast<picture*>(d->current_floater);
  ASSERT_NE(pasted, nullptr);
  EXPECT_TRUE(pasted->depth_plane.IsValid());

  alerts().clear();
  EXPECT_FALSE(paste_into_new_picture());
  EXPECT_EQ(alerts(), std::vector<int16_t>{kAlertOutOfMemory});
  EXPECT_EQ(EditSeen::get().window, nullptr);
}

TEST_F(EditSeamTest, CancelledWholeLayerCopyShowsNoAlert) {
  canvas* d = Doc(20, 20, 0x00ffffff);
  AddLayer(d, 0x00010203u);
  bool cancelling = true;
  bwtest::ProgressWatch progress;
  progress.cancel = [&] { return cancelling; };  // the user cancels
  EXPECT_FALSE(copy_command());
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(get_clipboard().content, nullptr);
  cancelling = false;
  ASSERT_TRUE(copy_command());
  EXPECT_NE(get_clipboard().content, nullptr);
}

TEST_F(EditSeamTest, PasteBringsImpastoWetPaintAndChoosesTheAdjuster) {
  canvas* d = Doc(50, 50, 0x00ffffff);
  layer* content = new_layer(10, 10, 0x00aabbccu);
  content->bounds = QDRect{0, 0, 10, 10};
  ASSERT_TRUE(content->depth_plane.Create(content, 10, 10, 0x00080000, kPixelInt32, 1, 0, 0));
  content->depth_method = 2;
  content->wet_paint_state = new WetPaintRecord;
  get_clipboard().content = content;
  ASSERT_TRUE(paste_command(true, 5, 5));
  EXPECT_TRUE(seen("impasto map"));
  EXPECT_EQ(d->impasto_shown, 1);
  // The pasted layer has a wet-paint record of its own.
  auto* pasted = dynamic_cast<picture*>(d->current_floater);
  ASSERT_NE(pasted, nullptr);
  EXPECT_NE(pasted->wet_paint_state, nullptr);
  EXPECT_NE(pasted->wet_paint_state, content->wet_paint_state);
  EXPECT_TRUE(seen("tool 2"));
  // Without depth to show, the document's impasto stays as it was.
  EditSeen::get().calls.clear();
  d->impasto_shown = 0;
  content->depth_method = 0;
  destroy_wet_paint_record(content->wet_paint_state);
  content->wet_paint_state = nullptr;
  ASSERT_TRUE(paste_command(true, 5, 5));
  EXPECT_FALSE(seen("impasto map"));
  auto* dry = dynamic_cast<picture*>(d->current_floater);
  ASSERT_NE(dry, nullptr);
  EXPECT_EQ(dry->wet_paint_state, nullptr);
  EXPECT_EQ(d->impasto_shown, 0);
}

TEST_F(EditSeamTest, PasteOntoALayerInsideAPixelLayerGoesIntoIt) {
  canvas* d = Doc(50, 50, 0x00ffffff);
  ASSERT_TRUE(GetStringTables().ReadText(
      R"(<s><category key="Str#"><string key="400_115" value="Pasted Into"/></category></s>)",
      false, false));
  layer* outer = new_layer(50, 50, 0xff000000u);
  outer->bounds = QDRect{0, 0, 50, 50};
  layer* inner = new_layer(50, 50, 0xff000000u);
  inner->bounds = QDRect{0, 0, 50, 50};
  append_child(outer, inner);
  append_child(d, outer);
  d->current_floater = inner;
  layer* content = new_layer(4, 4, 0x00112233u);
  content->bounds = QDRect{0, 0, 4, 4};
  get_clipboard().content = content;
  ASSERT_TRUE(paste_command(true, 1, 1));
  cruiser* pasted = d->current_floater;
  ASSERT_NE(pasted, inner);
  EXPECT_STREQ(pasted->name.UTF8CString(), "Pasted Into");
  // The layer the paste went onto is merged into its holder: the paste
  // takes its place there.
  EXPECT_EQ(floater_of(child_list(outer)->next), pasted);
  EXPECT_EQ(child_list(outer)->next->next, child_list(outer));
  EXPECT_EQ(inner->selected, 0);
}

TEST_F(EditSeamTest, PastedTextLayerIsBoundToItsDocument) {
  canvas* d = Doc(50, 50, 0x00ffffff);
  EditSeen::get().text_copies = true;
  auto* text = new text_cruiser();
  text->bounds = QDRect{0, 0, 8, 20};
  get_clipboard().content = text;
  ASSERT_TRUE(paste_command(true, 3, 4));
  EXPECT_TRUE(seen("text bound"));
  ASSERT_NE(d->current_floater, nullptr);
  EXPECT_EQ(d->current_floater->kind, kFloaterText);
  // Text is no pixel layer: it makes no new picture.
  EXPECT_FALSE(paste_into_new_picture());
}

TEST_F(EditSeamTest, ClearOfAChannelClearsOnlyTheChannel) {
  canvas* d = SelectedDoc(0x00112233);
  layer* l = AddLayer(d, 0x00445566u);
  for (int16_t kind : {2, 3, 4}) {
    channel_entry* e = seltest::select_channel_kind(d, kind);
    ASSERT_NE(e, nullptr) << kind;
    auto* channel = static_cast<mask_channel*>(e->mask);
    ASSERT_TRUE(clear_command(true));
    // The whole canvas of the channel is cleared to 255.
    for (int16_t at : {0, 15, 39}) {
      uint8_t byte = 0;
      ASSERT_TRUE(read_channel_bytes(channel, at, at, 1, &byte)) << kind;
      EXPECT_EQ(byte, 255) << kind << " at " << at;
    }
    EXPECT_EQ(Pixel(l->colour_plane, 15, 15), 0x00445566u);
  }
  EXPECT_TRUE(script().empty());  // a channel clear is not recorded
}

TEST_F(EditSeamTest, ClearOfASelectionOnALayerByChannelAndSetting) {
  struct Case {
    int16_t channel;
    bool paper;
    uint32_t inside;     // a wholly selected pixel after the clear
    uint32_t half_mask;  // a pixel under mask 128
  };
  const Case cases[] = {
      {1, false, 0xff445566u, 0x7f445566u},  // own transparency: colour kept
      {0, false, 0xff000000u, 0x7f445566u},  // made transparent
      {0, true, 0x00fefefeu, 0x00a1a9b2u},   // filled with paper
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel * 10 + c.paper);
    canvas* d = SelectedDoc(0x00000000);
    d->paper_colour = 0x00fefefe;
    layer* l = AddLayer(d, 0x00445566u);
    ASSERT_NE(seltest::select_channel_kind(d, c.channel), nullptr);
    edit_options().clear_fills_with_paper = c.paper;
    script().clear();
    ASSERT_TRUE(clear_command(true));
    EXPECT_EQ(Pixel(l->colour_plane, 15, 15), c.inside);
    EXPECT_EQ(Pixel(l->colour_plane, 12, 15), c.half_mask);
    EXPECT_EQ(Pixel(l->colour_plane, 5, 5), 0x00445566u);  // unselected
    EXPECT_EQ(script().size(), 8u);                        // "clear" recorded
    undo_command(false);
    EXPECT_EQ(Pixel(l->colour_plane, 15, 15), 0x00445566u);
  }
}

TEST_F(EditSeamTest, CutOfALayerSelectionMayFillWithPaper) {
  canvas* d = SelectedDoc(0x00000000);
  d->paper_colour = 0x00fefefe;
  layer* l = AddLayer(d, 0x00102030u);
  edit_options().clear_fills_with_paper = true;
  d->selection_active = 1;
  d->rect_selection = 1;
  ASSERT_TRUE(cut_command());
  EXPECT_EQ(Pixel(l->colour_plane, 15, 15), 0x00fefefeu);
  EXPECT_EQ(Pixel(l->colour_plane, 12, 15), 0x00fefefeu);  // a rectangle: every pixel in it
  EXPECT_EQ(Pixel(l->colour_plane, 5, 5), 0x00102030u);
}

TEST_F(EditSeamTest, PasteIntoNewPictureTakesWetPaintDepthFrisketsAndProfile) {
  Doc(20, 20, 0x00ffffff);
  set_current_paper_colour(0x00c0c0c0);
  layer* l = new_layer(6, 8, 0x00102030u);
  l->bounds = QDRect{0, 0, 6, 8};
  Put(l->colour_plane, 1, 1, 0xff000000u);  // transparent: the paper shows
  Put(l->colour_plane, 4, 6, 0xff000000u);
  // The layer's friskets: a selected square over columns 5 to 7, rows 3 to 5.
  append_frisket(&l->friskets, seltest::square(5, 3, 3, kFrisketSelected));
  ASSERT_TRUE(l->wet_paint_plane.Create(l, 8, 6, 0, kPixelARGB, 1, 0, 0));
  Put(l->wet_paint_plane, 2, 3, 0x00000077u);
  l->wet_paint_state = new WetPaintRecord;
  ASSERT_TRUE(l->depth_plane.Create(l, 8, 6, 0x00080000, kPixelInt32, 1, 0, 0));
  Put(l->depth_plane, 4, 5, 0x00090000u);
  l->resolution = 150.0f;
  get_clipboard().content = l;
  static ColourManagement* const kProfile = reinterpret_cast<ColourManagement*>(0x80);
  get_clipboard().colour_profile = kProfile;  // opaque, only copied
  install_seam_member(&DocumentColourManagementServices::copy_colour_management,
                      [](const ColourManagement*) {
                        EditSeen::get().calls.push_back("profile copied");
                        return reinterpret_cast<ColourManagement*>(0x90);
                      });
  install_seam_member(&DocumentColourManagementServices::new_colour_management, [](canvas*) {
    return reinterpret_cast<ColourManagement*>(0x70);  // opaque
  });
  install_seam_member(&DocumentColourManagementServices::release_colour_management,
                      [](ColourManagement*) {});
  ASSERT_TRUE(paste_into_new_picture());
  canvas* made = EditSeen::get().window;
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->height, 6);
  EXPECT_EQ(made->width, 8);
  EXPECT_EQ(Pixel(made->colour_plane, 0, 0), 0x00102030u);
  EXPECT_EQ(Pixel(made->colour_plane, 1, 1), 0xffc0c0c0u);  // paper, the layer's transparency
  ASSERT_TRUE(made->wet_paint_plane.IsValid());
  EXPECT_EQ(Pixel(made->wet_paint_plane, 2, 3), 0x00000077u);
  EXPECT_NE(made->wet_paint_state, nullptr);
  ASSERT_TRUE(made->depth_plane.IsValid());
  EXPECT_EQ(Pixel(made->depth_plane, 4, 5), 0x00090000u);
  EXPECT_EQ(made->impasto_shown, 1);
  EXPECT_TRUE(seen("profile copied"));
  EXPECT_EQ(made->colour_management, reinterpret_cast<ColourManagement*>(0x90));
  // The friskets come along and are rendered into the new picture's mask.
  EXPECT_EQ(list_count(&made->friskets), 1);
  EXPECT_EQ(Pixel(made->colour_plane, 4, 6), 0x00c0c0c0u);
  EXPECT_EQ(made->resolution, 150.0f);
  EXPECT_EQ(made->paper_colour, 0x00c0c0c0u);
  ASSERT_EQ(script().size(), 8u);
  made->colour_management = nullptr;
  release_picture(made);
  get_clipboard().colour_profile = nullptr;

  // A window that cannot be opened: alert 64, nothing left behind.
  EditSeen::get().window_ok = false;
  alerts().clear();
  EXPECT_FALSE(paste_into_new_picture());
  EXPECT_EQ(alerts(), std::vector<int16_t>{kAlertImportFailed});
  set_current_paper_colour(0x00606060);
}

// A system clipboard that another program takes over, holding only text.
class TakenOverBackend final : public p::ClipboardBackend {
 public:
  bool Clear() override { return true; }
  bool Put(uint32_t, const void*, size_t) override { return true; }
  int64_t Size(uint32_t) override { return -1; }
  bool Get(uint32_t, std::vector<uint8_t>&) override { return false; }
  bool Synchronize() override { return std::exchange(taken_over, false); }
  bool taken_over = false;
};

TEST_F(EditSeamTest, OwnContentSurvivesUntilAnotherProgramTakesTheClipboard) {
  SelectedDoc(0x00102030);
  TakenOverBackend system;
  p::SetClipboardBackend(&system);
  ASSERT_TRUE(copy_command());
  cruiser* content = get_clipboard().content;
  // A refused flavour (PICT) does not give our content away.
  EXPECT_EQ(provide_clipboard_flavor(p::kFlavorPICT), kBadFlavorStatus);
  EXPECT_FALSE(imported());
  EXPECT_EQ(get_clipboard().content, content);
  EXPECT_TRUE(get_clipboard().own_content_promised);
  // Another program copies something we cannot read: our content is stale.
  system.taken_over = true;
  EXPECT_FALSE(imported());
  EXPECT_EQ(get_clipboard().content, nullptr);
  EXPECT_FALSE(get_clipboard().own_content_promised);
  p::SetClipboardBackend(nullptr);
}

TEST_F(EditSeamTest, PasteboardTextAndTheSimplifiedInterface) {
  ASSERT_TRUE(put_pasteboard_text("h\xc3\xa9llo"));
  std::string text;
  EXPECT_EQ(copy_pasteboard_text(&text), 6);
  EXPECT_EQ(text, "h\xc3\xa9llo");
  EXPECT_EQ(pasteboard_text_length(), 6);
  bwtest::UseFeatureRule([](const char* name) { return std::string(name) == "Scriblo-UI"; });
  EXPECT_EQ(pasteboard_text_length(), 0);
}

TEST_F(EditSeamTest, ImpastoLightsTheExportedLayer) {
  layer* l = new_layer(4, 6, 0x00808080u);
  l->bounds = QDRect{0, 0, 4, 6};
  ASSERT_TRUE(l->depth_plane.Create(l, 6, 4, 0, kPixelInt32, 1, 0, 0));
  // A slope across row 2, fully visible (top byte 255); row 0 stays level.
  for (int x = 0; x < 6; ++x) Put(l->depth_plane, 2, x, 0xff000000u | (uint32_t(x) << 16));
  Put(l->colour_plane, 2, 4, 0xff808080u);  // transparent: left as it is
  EditSeen::get().lighting.set_light(-1.0, 0.0, 1.0);
  EditSeen::get().lighting.set_relief(1.0);
  RgbaImage flat, lit;
  ASSERT_TRUE(render_clipboard_layer(l, &flat));
  ASSERT_TRUE(
      render_clipboard_layer(l, &lit, reinterpret_cast<ImpastoMap*>(&EditSeen::get().lighting)));
  const size_t sloped = (2 * 6 + 3) * 4, clear = (2 * 6 + 4) * 4, row0 = 0;
  EXPECT_NE(lit.rgba[sloped], flat.rgba[sloped]);
  EXPECT_EQ(lit.rgba[clear], flat.rgba[clear]);
  EXPECT_EQ(lit.rgba[clear + 3], 0);
  EXPECT_EQ(lit.rgba[row0], flat.rgba[row0]);  // level ground
  release_cruiser(l);
}

TEST_F(EditCommandsTest, PdfIsWrittenWithoutAnInstalledEncoder) {
  SelectedDoc(0x00102030);
  ASSERT_TRUE(copy_command());
  std::vector<uint8_t> data;
  ASSERT_TRUE(p::GetClipboardFlavor(p::kFlavorPDF, data));
  EXPECT_EQ(std::string(data.begin(), data.begin() + 8), "%PDF-1.4");
  EXPECT_NE(std::string(data.begin(), data.end()).find("/MediaBox [0 0 20 10]"), std::string::npos);
  // TIFF needs the formats' encoder: neither promised nor served, and no
  // alert for it.
  EXPECT_FALSE(p::ClipboardFlavorPromised(p::kFlavorTIFF));
  EXPECT_EQ(p::ClipboardFlavorSize(p::kFlavorTIFF), -1);
  EXPECT_TRUE(alerts().empty());
}

TEST_F(EditCommandsTest, ForeignPdfPageIsReadWithoutInstalledReaders) {
  Doc(20, 20, 0x00ffffff);
  // 32 x 24: the left half opaque, the right half clear.
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) rgba.insert(rgba.end(), {200, 120, 40, uint8_t(x < 16 ? 255 : 0)});
  std::vector<uint8_t> pdf;
  ASSERT_TRUE(p::EncodeImagePDF(32, 24, rgba.data(), &pdf));
  ASSERT_TRUE(p::ClearClipboard());
  ASSERT_TRUE(p::PutClipboardFlavor(p::kFlavorPDF, pdf.data(), pdf.size()));
  ASSERT_TRUE(imported());
  auto* l = static_cast<layer*>(get_clipboard().content);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ((std::vector<int>{l->bounds.bottom, l->bounds.right}), (std::vector<int>{24, 32}));
  const uint32_t opaque = Pixel(l->colour_plane, 10, 5);
  EXPECT_EQ(opaque >> 24, 0u);
  EXPECT_NEAR(int((opaque >> 16) & 0xff), 200, 2);
  EXPECT_EQ(Pixel(l->colour_plane, 10, 27) >> 24, 0xffu);
  EXPECT_TRUE(alerts().empty());
}

// A cropped page and a page turned by 90 degrees import at the size drawn:
// every corner is painted, none is blank or cut.
TEST_F(EditCommandsTest, ForeignPdfPageImportsAtTheSizeDrawn) {
  Doc(20, 20, 0x00ffffff);
  struct Case {
    std::string keys;
    int height, width;
  };
  for (const Case& c : {Case{"/MediaBox [0 0 40 30] /CropBox [10 5 30 15]", 10, 20},
                        Case{"/MediaBox [0 0 40 20] /Rotate 90", 40, 20}}) {
    SCOPED_TRACE(c.keys);
    const std::vector<uint8_t> pdf = testpdf::OnePagePdf(c.keys);
    ASSERT_TRUE(p::ClearClipboard());
    ASSERT_TRUE(p::PutClipboardFlavor(p::kFlavorPDF, pdf.data(), pdf.size()));
    ASSERT_TRUE(imported());
    auto* l = static_cast<layer*>(get_clipboard().content);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ((std::vector<int>{l->bounds.bottom, l->bounds.right}),
              (std::vector<int>{c.height, c.width}));
    for (int y : {0, c.height - 1})
      for (int x : {0, c.width - 1}) EXPECT_EQ(Pixel(l->colour_plane, y, x), 0u) << y << "," << x;
  }
  EXPECT_TRUE(alerts().empty());
}

}  // namespace
