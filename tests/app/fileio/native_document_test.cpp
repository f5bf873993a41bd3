#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "BrushEngine/dabs/WetPaint.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/document/engine/EngineHostServices.h"
#include "app/document/model/Annotations.h"
#include "app/document/model/CompositionGrids.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Mosaic.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/VlrStore.h"
#include "app/document/seams/FileSeams.h"
#include "app/document/seams/WetMediaSeams.h"
#include "app/fileio/DocumentFileHelpers.h"
#include "app/fileio/NativeDocument.h"
#include "app/fileio/NativeFormat.h"
#include "app/fileio/RiffCodec.h"
#include "app/fileio/RiffThumbnail.h"
#include "app/fileio/fileio_wiring.h"
#include "app/formats/OutputTarget.h"
#include "app/formats/registry/FormatRegistry.h"
#include "app/services/Alerts.h"
#include "app/wetmedia/ImpastoMap.h"
#include "app/wetmedia/LiquidInkLayer.h"
#include "app/wetmedia/WaterColorLayer.h"
#include "foundation/TVXiostream.h"
#include "platform/os/endian.h"
#include "platform/os/memory.h"
#include "platform/os/seams.h"
#include "rip/PicDB.h"
#include "support/canvas_ptr.h"
#include "support/feature_rule.h"
#include "support/progress_watch.h"
#include "tests/app/fileio/fake_formats.h"

namespace bf = bw::fileio;
namespace bp = bw::platform;

namespace native_doc_test {
namespace {

std::vector<int16_t>& alerts() {
  static std::vector<int16_t> list;
  return list;
}

bool& groups_switch() {
  static bool on = true;
  return on;
}

using bwtest::CanvasPtr;

class NativeDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alerts().clear();
    groups_switch() = true;
    set_shown_message_watcher([](int16_t n) { alerts().push_back(n); });
    bwtest::UseFeatureRule(
        [](const char* key) { return std::string(key) == "LayerGroups" && groups_switch(); });
    reset_fileio_for_tests();
  }
  void TearDown() override { bw::seams::install(DocumentFileServices{}); }
};

std::vector<uint8_t> Write(canvas* c, bool records = true) {
  std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
  EXPECT_EQ(bf::WriteRiffDocument(&out, c, records, false), 0);
  const std::string s = out.str();
  return std::vector<uint8_t>(s.begin(), s.end());
}

canvas* Read(const std::vector<uint8_t>& bytes, bf::RiffReadOptions options = {}) {
  std::istringstream in(std::string(bytes.begin(), bytes.end()), std::ios::binary);
  return bf::ReadRiffDocument(&in, "test", options);
}

std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size();) {
    if (hex[i] == ' ' || hex[i] == '\n') {
      ++i;
      continue;
    }
    out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}

// A 1 x 2 raw canvas without layers or document records, as the format's
// tables lay it out byte by byte.
std::vector<uint8_t> GoldenCanvas() {
  std::string hex =
      "00022000 0001 0002 0003 0007 0100"  // version, rows, columns, flags, kind, levels
      "00000168 00000000 00000000"         // streams 0-2
      "00000140"                           // directory
      "0048 0000 0000 0000 0000"           // resolution 72, node count, top, left
      "3FE66666"                           // extra 1.8
      "0000000000000000"                   // wet rectangle
      "00000000 00000000 00000000";        // first chunk, next section, layer value
  for (int i = 0; i < 256; ++i) {
    char b[3];
    std::snprintf(b, sizeof b, "%02X", i);
    hex += b;
  }
  hex += "0007000000000168" + std::string(64, '0');
  hex += "00112233 FF445566";
  return FromHex(hex);
}

std::vector<uint32_t> Plane(TilePicture* p, int32_t y0, int32_t x0, int32_t rows, int32_t columns) {
  std::vector<uint32_t> out(static_cast<size_t>(rows) * static_cast<size_t>(columns));
  for (int32_t y = 0; y < rows; ++y)
    ReadPictureRow(p, y0 + y, x0, columns, out.data() + size_t(y) * size_t(columns));
  return out;
}

void Paint(TilePicture* p, int32_t y0, int32_t x0, int32_t rows, int32_t columns, uint32_t seed) {
  std::vector<uint32_t> row(static_cast<size_t>(columns));
  for (int32_t y = 0; y < rows; ++y) {
    for (int32_t x = 0; x < columns; ++x)
      row[size_t(x)] = 0xFF000000u | uint32_t((x * 3 + seed) & 0xFF) << 16 |
                       uint32_t((y * 5 + x / 7) & 0xFF) << 8 | uint32_t((x ^ y ^ seed) & 0xFF);
    WritePictureRow(p, y0 + y, x0, columns, row.data());
  }
}

layer* AddLayer(canvas* c, cruiser_group* parent, const QDRect& r, uint32_t seed,
                const char* name) {
  layer* l = new_layer_for_rect(c, r, 0);
  l->bounds = r;
  Paint(colour_plane_of(l), r.top - l->origin_v, r.left - l->origin_h, r.bottom - r.top,
        r.right - r.left, seed);
  l->name = name;
  append_child(parent, l);
  return l;
}

}  // namespace

TEST_F(NativeDocumentTest, GoldenBytesOfARawCanvas) {
  CanvasPtr c(NewPicture(1, 2, "golden", 0, false));
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->bounds.bottom, 1);
  ASSERT_EQ(c->bounds.right, 2);
  c->header_storage_flag = 1;
  c->resolution = 72.0f;
  const uint32_t pixels[2] = {0x00112233u, 0xFF445566u};
  WritePictureRow(colour_plane_of(c.get()), 0, 0, 2, pixels);
  const std::vector<uint8_t> file = Write(c.get(), false);
  EXPECT_EQ(file.size(), 368u);
  EXPECT_EQ(file, GoldenCanvas());

  CanvasPtr back(Read(file));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Plane(colour_plane_of(back.get()), 0, 0, 1, 2),
            std::vector<uint32_t>(pixels, pixels + 2));
  EXPECT_FLOAT_EQ(back->resolution, 72.0f);
  EXPECT_TRUE(bf::native_document_state().selection_mask_seen);
}

// The resolution field is unsigned 16.16: every value a read can give,
// written again, reads back the same and writes the same bytes (a read of a
// field near the top used to round up past it and be written as 0, which
// reads as the default).
TEST_F(NativeDocumentTest, ResolutionsWriteBackAsRead) {
  for (const float resolution : {72.0f, 300.5f, 0.25f, 65535.0f, 65536.0f, 1e30f}) {
    SCOPED_TRACE(resolution);
    CanvasPtr c(NewPicture(1, 2, "dpi", 0, false));
    ASSERT_NE(c, nullptr);
    c->resolution = resolution;
    const std::vector<uint8_t> first = Write(c.get(), false);
    CanvasPtr back(Read(first));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->resolution, std::min(resolution, 65536.0f));
    EXPECT_EQ(Write(back.get(), false), first);
  }
}

TEST_F(NativeDocumentTest, PreviewRecordLeadsTheDocumentRecords) {
  CanvasPtr c(NewPicture(1, 2, "preview", 0, false));
  ASSERT_NE(c, nullptr);
  c->header_storage_flag = 1;
  const uint32_t pixels[2] = {0x00112233u, 0xFF445566u};
  WritePictureRow(colour_plane_of(c.get()), 0, 0, 2, pixels);
  std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
  ASSERT_EQ(bf::WriteRiffDocument(&out, c.get(), true, true), 0);
  const std::string s = out.str();
  const std::vector<uint8_t> file(s.begin(), s.end());
  // The first chunk follows the golden canvas's pixels: length 42, the
  // name "Preview", the rectangle {0, 0, 1, 2} and the opaque pixels.
  const std::vector<uint8_t> want = FromHex(
      "0000002A 52455450 0000 001A 00000010 0008"
      "07 50726576696577"
      "0000 0000 0001 0002 FF112233 FF445566");
  ASSERT_GE(file.size(), 368u + want.size());
  EXPECT_EQ(bp::LoadBE32(file.data() + 52), 368u);
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 368, file.begin() + 368 + long(want.size())), want);
  EXPECT_EQ(bp::LoadBE32(file.data() + 368 + want.size() + 4), bf::chunk::kPaperColour);

  std::istringstream in(s, std::ios::binary);
  const std::optional<bf::RiffThumbnail> thumb = bf::ReadRiffHeader(&in);
  ASSERT_TRUE(thumb.has_value());
  EXPECT_EQ(thumb->height, 1);
  EXPECT_EQ(thumb->width, 2);
  EXPECT_EQ(thumb->pixels, (std::vector<uint32_t>{0xFF112233u, 0xFF445566u}));

  // The reader passes over the preview; writing the result again with a
  // preview gives the same file, and without one no 'RETP' is written.
  CanvasPtr back(Read(file));
  ASSERT_NE(back, nullptr);
  std::stringstream again(std::ios::in | std::ios::out | std::ios::binary);
  ASSERT_EQ(bf::WriteRiffDocument(&again, back.get(), true, true), 0);
  EXPECT_EQ(again.str(), s);
  const std::vector<uint8_t> plain = Write(c.get(), true);
  EXPECT_EQ(std::search(plain.begin(), plain.end(), want.begin() + 4, want.begin() + 8),
            plain.end());
  std::vector<uint8_t> duplicate;
  ASSERT_TRUE(bf::write_native_document_bytes(c.get(), &duplicate));
  EXPECT_EQ(duplicate, plain);
}

// The side chunks a save in another format prepares are those the native
// writer stores, in its order; without a writer nothing is written.
TEST_F(NativeDocumentTest, SideDataIsPreparedAsTheWriterStoresIt) {
  CanvasPtr c(NewPicture(3, 4, "side", 0, false));
  ASSERT_NE(c, nullptr);
  c->paper_colour = 0x00C0B0A0u;
  for (const bool with_note : {false, true}) {
    SCOPED_TRACE(with_note ? "note" : "no note");
    c->note = with_note ? "a note" : "";
    const std::vector<bf::DocumentSideChunk> prepared =
        bf::write_document_side_data(c.get(), nullptr, true);
    std::vector<uint32_t> types;
    for (const bf::DocumentSideChunk& k : prepared) types.push_back(k.type);
    std::vector<uint32_t> want{bf::chunk::kPreview, bf::chunk::kPaperColour};
    if (with_note) want.insert(want.end(), {bf::chunk::kNote, bf::chunk::kNoteUnicode});
    EXPECT_EQ(types, want);
    EXPECT_EQ(prepared[1].data, (std::vector<uint8_t>{0x00, 0xC0, 0xB0, 0xA0}));

    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_EQ(bf::WriteRiffDocument(&out, c.get(), true, true), 0);
    std::istringstream in(out.str(), std::ios::binary);
    auto r = bf::open_riff_reader(&in, 256, 0);
    ASSERT_NE(r, nullptr);
    for (const bf::DocumentSideChunk& k : prepared) {
      const auto stored = bf::find_riff_chunk(r.get(), k.type, k.id);
      ASSERT_TRUE(stored.has_value());
      EXPECT_EQ(stored->name, k.name);
      EXPECT_EQ(stored->data, k.data);
    }
  }
  // Without the preview flag the preview is not made.
  EXPECT_EQ(bf::write_document_side_data(c.get(), nullptr, false).front().type,
            bf::chunk::kPaperColour);
  EXPECT_TRUE(bf::write_document_side_data(nullptr, nullptr, true).empty());
}

// A stand-in for the JPEG encoder: "JPG", the copy's height and width, its
// first pixel and the quality, so the chunk shows what was encoded.
Status FakeJpegEncoder(canvas& c, OutputTarget& out, const FormatSaveOptions& options) {
  uint8_t bytes[19] = {'J', 'P', 'G'};
  uint32_t first = 0;
  ReadPictureRow(colour_plane_of(&c), 0, 0, 1, &first);
  bp::StoreBE32(bytes + 3, uint32_t(c.height));
  bp::StoreBE32(bytes + 7, uint32_t(c.width));
  bp::StoreBE32(bytes + 11, first);
  bp::StoreBE32(bytes + 15, std::bit_cast<uint32_t>(options.quality + options.smoothing));
  return out.Write(bytes, sizeof bytes) ? Status::success() : Status::from_code(kVXErrIO);
}

TEST_F(NativeDocumentTest, CompositeJpegFollowsThePreview) {
  ImageFormat jpeg = fake_formats::Jpeg();
  jpeg.save = &FakeJpegEncoder;
  register_image_format(jpeg);
  // 1,000 x 600 is reduced by 2 to 500 x 300; 40 x 30 keeps its size.
  for (const auto& [rows, columns, want_rows, want_columns] :
       {std::array<int32_t, 4>{1000, 600, 500, 300}, std::array<int32_t, 4>{40, 30, 40, 30}}) {
    SCOPED_TRACE(rows);
    CanvasPtr c(NewPicture(rows, columns, "jpeg", 0xFF336699u, false));
    ASSERT_NE(c, nullptr);
    const uint32_t corner = 0x00102030u;
    WritePictureRow(colour_plane_of(c.get()), 0, 0, 1, &corner);
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_EQ(bf::WriteRiffDocument(&out, c.get(), true, true), 0);
    std::istringstream in(out.str(), std::ios::binary);
    auto r = bf::open_riff_reader(&in, 256, 0);
    ASSERT_NE(r, nullptr);
    const auto preview = bf::find_riff_chunk(r.get(), bf::chunk::kPreview, 0);
    const auto jpeg = bf::find_riff_chunk(r.get(), bf::chunk::kCompositeJpeg, 0);
    ASSERT_TRUE(preview.has_value());
    ASSERT_TRUE(jpeg.has_value());
    EXPECT_EQ(jpeg->name, "Composite");
    uint8_t want[19] = {'J', 'P', 'G'};
    bp::StoreBE32(want + 3, uint32_t(want_rows));
    bp::StoreBE32(want + 7, uint32_t(want_columns));
    bp::StoreBE32(want + 11, 0xFF102030u);
    bp::StoreBE32(want + 15, std::bit_cast<uint32_t>(bf::kCompositeJpegQuality));
    EXPECT_EQ(jpeg->data, std::vector<uint8_t>(want, want + sizeof want));
  }
  // Without an encoder the document goes on without the composite.
  reset_formatregistry_for_tests();
  CanvasPtr c(NewPicture(4, 4, "plain", 0xFFFFFFFFu, false));
  TVXstrstream none;
  EXPECT_FALSE(bf::write_composite_jpeg(c.get(), none));
}

TEST_F(NativeDocumentTest, FullRoundTripIsByteIdentical) {
  for (const bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "raw" : "compressed");
    CanvasPtr c(NewPicture(200, 300, "round", 0, false));
    ASSERT_NE(c, nullptr);
    c->header_storage_flag = raw ? 1 : 0;
    c->resolution = 150.0f;
    c->paper_colour = 0x00F0E0D0u;
    c->wrap_on = 1;
    c->wrap_mode = 2;
    c->wrap_shift = 17;
    c->note = "canvas note";
    Paint(colour_plane_of(c.get()), 0, 0, 200, 300, 11);
    ASSERT_TRUE(new_wet_paint_record(c.get()));
    Paint(c->wet_paint_plane.GetPicture(), 40, 50, 20, 30, 77);
    ASSERT_TRUE(new_wet_paint_record(c.get()));
    ASSERT_FALSE(wet_paint_is_dry(c->wet_paint_state));
    cruiser_group* group = new_layer_group();
    group->name = "Group";
    group->note = "group note";
    append_child(c.get(), group);
    layer* inner = AddLayer(c.get(), group, QDRect{10, 20, 60, 120}, 3, "Inner");
    inner->layer_opacity = 0x8000;
    inner->composite_method = 7;
    inner->note = "inner note";
    layer* top = AddLayer(c.get(), c.get(), QDRect{-5, 250, 30, 330}, 9, "Top");
    top->selected = 1;

    const std::vector<uint8_t> first = Write(c.get());
    CanvasPtr back(Read(first));
    ASSERT_NE(back, nullptr) << (alerts().empty() ? 0 : alerts().front());
    EXPECT_EQ(Write(back.get()), first);

    EXPECT_EQ(Plane(colour_plane_of(back.get()), 0, 0, 200, 300),
              Plane(colour_plane_of(c.get()), 0, 0, 200, 300));
    ASSERT_TRUE(back->wet_paint_plane.IsValid());
    EXPECT_EQ(Plane(back->wet_paint_plane.GetPicture(), 30, 40, 40, 50),
              Plane(c->wet_paint_plane.GetPicture(), 30, 40, 40, 50));
    EXPECT_FALSE(wet_paint_is_dry(back->wet_paint_state));
    EXPECT_FLOAT_EQ(back->resolution, 150.0f);
    EXPECT_EQ(back->paper_colour, 0x00F0E0D0u);
    EXPECT_EQ(back->wrap_on, 1);
    EXPECT_EQ(back->wrap_mode, 2);
    EXPECT_EQ(back->wrap_shift, 17);
    EXPECT_EQ(back->note, TVXStringUTF8("canvas note"));

    cruiser* g = first_child(back.get());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->kind, kFloaterGroup);
    EXPECT_EQ(g->name, TVXStringUTF8("Group"));
    EXPECT_EQ(g->note, TVXStringUTF8("group note"));
    auto* in2 = dynamic_cast<layer*>(first_child(g));
    ASSERT_NE(in2, nullptr);
    EXPECT_EQ(in2->name, TVXStringUTF8("Inner"));
    EXPECT_EQ(in2->layer_opacity, 0x8000);
    EXPECT_EQ(in2->composite_method, 7);
    EXPECT_EQ(in2->note, TVXStringUTF8("inner note"));
    EXPECT_EQ(Plane(colour_plane_of(in2), 10 - in2->origin_v, 20 - in2->origin_h, 50, 100),
              Plane(colour_plane_of(inner), 10 - inner->origin_v, 20 - inner->origin_h, 50, 100));
    auto* top2 = dynamic_cast<layer*>(last_child(back.get()));
    ASSERT_NE(top2, nullptr);
    EXPECT_NE(top2, in2);
    EXPECT_EQ(top2->bounds.top, -5);
    EXPECT_EQ(back->current_floater, top2);
    EXPECT_TRUE(alerts().empty());
  }
}

TEST_F(NativeDocumentTest, GridRecordsComeBack) {
  CanvasPtr c(NewPicture(40, 50, "grids", 0, false));
  GoldenGridChunk grid;
  grid.enabled = 1;
  grid.orientation = 3;
  grid.size = 0.25;
  grid.words[1] = -7;
  set_grid_settings(c.get(), &grid);
  uint8_t layout[kLayoutGridRecordBytes] = {};
  layout[0] = 1;   // enabled
  layout[4] = 9;   // a 16-bit field
  layout[56] = 1;  // a 32-bit field
  set_layout_grid_settings(c.get(), layout);
  uint8_t expected[kLayoutGridRecordBytes];
  ASSERT_TRUE(get_layout_grid_settings(c.get(), expected));

  const std::vector<uint8_t> file = Write(c.get());
  CanvasPtr back(Read(file));
  ASSERT_NE(back, nullptr);
  GoldenGridChunk grid_back;
  ASSERT_TRUE(get_grid_settings(back.get(), &grid_back));
  EXPECT_EQ(grid_back.orientation, 3);
  EXPECT_EQ(grid_back.size, 0.25);
  EXPECT_EQ(grid_back.words[1], -7);
  uint8_t layout_back[kLayoutGridRecordBytes];
  ASSERT_TRUE(get_layout_grid_settings(back.get(), layout_back));
  EXPECT_EQ(0, std::memcmp(layout_back, expected, 74));
  EXPECT_EQ(Write(back.get()), file);
}

// The canvas's and an image layer's annotations come back with their full
// texts ('ANOU'), in their hosts' own coordinates.
TEST_F(NativeDocumentTest, AnnotationsComeBackWithTheirFullTexts) {
  CanvasPtr c(NewPicture(40, 50, "notes", 0, false));
  const std::string long_text =
      "Cadmium Orange Deep \xC3\xA9"
      "clat, a name longer than 31 bytes";
  const auto add = [](picture* host, QDRect r, const std::string& text) {
    PictureAnnotation* a = annotation_init();
    a->rect = r;
    a->text.SetUTF8(text.c_str());
    add_annotation(host, a);
  };
  add(c.get(), QDRect{1, 2, 30, 40}, long_text);
  layer* l = AddLayer(c.get(), c.get(), QDRect{5, 5, 25, 25}, 4, "Labelled");
  add(l, QDRect{-3, 4, 5, 6}, "Red");

  const std::vector<uint8_t> file = Write(c.get());
  CanvasPtr back(Read(file));
  ASSERT_NE(back, nullptr);
  ASSERT_FALSE(list_is_empty(&back->annotations));
  const auto* a = reinterpret_cast<PictureAnnotation*>(back->annotations.next);
  EXPECT_EQ(std::string(a->text.UTF8CString()), long_text);
  EXPECT_EQ(a->rect.bottom, 30);
  auto* l2 = dynamic_cast<layer*>(last_child(back.get()));
  ASSERT_NE(l2, nullptr);
  ASSERT_FALSE(list_is_empty(&l2->annotations));
  const auto* b = reinterpret_cast<PictureAnnotation*>(l2->annotations.next);
  EXPECT_EQ(std::string(b->text.UTF8CString()), "Red");
  EXPECT_EQ(b->rect.top, -3);
  EXPECT_EQ(Write(back.get()), file);
}

// The tiles travel in the 'MOSA' chunk: the native format claims to keep
// mosaics, so a save that dropped them would lose them without a warning.
TEST_F(NativeDocumentTest, MosaicTilesComeBack) {
  ASSERT_TRUE(create_mosaic_vlr_table());
  CanvasPtr c(NewPicture(40, 50, "tiles", 0, false));
  const int32_t values[kTileStyleValues] = {10 << 16, 8 << 16, 1 << 15, 2 << 16, 1, 2, 3, 4};
  const int16_t style = find_or_add_tile_style(c.get(), values);
  for (uint32_t colour : {0x00AA0000u, 0x0000BB00u}) {
    MosaicTile* t = vlr_new_record();
    t->colour = colour;
    t->style_id = style;
    t->shape = vlr_new_polygon(3);
    const TilePoint corners[4] = {{0, 0}, {5 << 16, 0}, {0, 5 << 16}, {0, 0}};
    std::copy(corners, corners + 4, tile_vertices(t->shape));
    polygon_compute_bounds(t->shape);
    t->outline = copy_tile_polygon(t->shape);
    append_tile(c.get(), t);
  }
  const std::vector<uint8_t> file = Write(c.get());
  CanvasPtr back(Read(file));
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(count_tiles(back.get()), 2);
  ListLinks* head = &back->mosaic_lists[kMosaicTileRing];
  EXPECT_EQ(tile_of(head->next)->colour, 0x00AA0000u);
  EXPECT_EQ(tile_of(head->previous)->colour, 0x0000BB00u);
  ASSERT_NE(find_tile_style(back.get(), style), nullptr);
  EXPECT_EQ(find_tile_style(back.get(), style)->values[kStyleGroutVariation], 4);
  EXPECT_NE(back->mosaic_coverage, nullptr);
  EXPECT_EQ(Write(back.get()), file);
}

// The lighting map's packed record is stored big-endian field by field and
// comes back; a record of the wrong size is ignored.
TEST_F(NativeDocumentTest, ImpastoLightingComesBackAndAShortRecordIsIgnored) {
  DocumentWetMediaServices wet;
  wet.delete_emap = [](ImpastoMap* m) { delete_impasto_map(m); };
  bw::seams::install(wet);
  CanvasPtr c(NewPicture(20, 30, "lit", 0, false));
  ASSERT_TRUE(ensure_impasto_map(c.get()).ok());
  ImpastoMap* map = c->emap;
  map->light_count = 2;
  map->lights[1].flag = 1;
  map->lights[1].brightness = 0.5f;
  map->lights[1].direction[2] = 0.75f;
  map->exposure = 1.25f;
  map->amount = 150;
  map->shine = 7;
  map->reflection = 3;
  uint8_t packed[Renderer::kPackedImpastoBytes];
  pack_emap_impasto(*map, packed);

  std::vector<uint8_t> file = Write(c.get());
  const uint8_t tag[4] = {'E', 'I', 'M', 'P'};
  const auto at = std::search(file.begin(), file.end(), tag, tag + 4);
  ASSERT_NE(at, file.end());
  const size_t chunk = size_t(at - file.begin()) - 4;
  const uint8_t* d = file.data() + chunk + 18;
  EXPECT_EQ(bp::LoadBE16(d + 4), 2);
  EXPECT_EQ(bp::LoadBE16(d + 666), 150);
  EXPECT_EQ(bp::LoadBE32(d + 6 + 32 + 4), std::bit_cast<uint32_t>(0.5f));

  CanvasPtr back(Read(file));
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->emap, nullptr);
  uint8_t packed_back[Renderer::kPackedImpastoBytes];
  pack_emap_impasto(*back->emap, packed_back);
  EXPECT_EQ(0, std::memcmp(packed, packed_back, sizeof packed));
  // With its depth and its lighting, the impasto is shown again: the rows
  // read back are lit as the flattened saves of the document were.
  ASSERT_TRUE(back->depth_plane.IsValid());
  EXPECT_EQ(back->impasto_shown, 1);
  EXPECT_EQ(Write(back.get()), file);

  // The data length cut to 700: the record is not taken.
  bp::StoreBE32(file.data() + chunk + 12, 700);
  CanvasPtr cut(Read(file));
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->emap, nullptr);
  EXPECT_EQ(cut->impasto_shown, 0);
  cut.reset();
  back.reset();
  c.reset();
  bw::seams::install(DocumentWetMediaServices{});
}

// The paper grain record is stored with its header fields big-endian and
// comes back in host order.
TEST_F(NativeDocumentTest, PaperTextureComesBack) {
  CanvasPtr c(NewPicture(10, 10, "paper", 0, false));
  std::vector<uint8_t> record(30);
  for (size_t i = 0; i < record.size(); ++i) record[i] = uint8_t(i + 1);
  bp::StoreLE16(record.data(), 0x0102);
  bp::StoreLE32(record.data() + 10, 0x0A0B0C0Du);
  c->paper_handle = bp::NewHandle(bp::Size(record.size()));
  std::memcpy(*c->paper_handle, record.data(), record.size());

  const std::vector<uint8_t> file = Write(c.get());
  const uint8_t tag[4] = {'Q', 'Z', 'P', 'G'};
  const auto at = std::search(file.begin(), file.end(), tag, tag + 4);
  ASSERT_NE(at, file.end());
  const uint8_t* chunk = file.data() + (at - file.begin()) - 4;
  const uint8_t* d = chunk + bp::LoadBE16(chunk + 10);
  EXPECT_EQ(bp::LoadBE16(d), 0x0102);
  EXPECT_EQ(bp::LoadBE32(d + 10), 0x0A0B0C0Du);
  EXPECT_EQ(d[29], 30);

  CanvasPtr back(Read(file));
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->paper_handle, nullptr);
  ASSERT_EQ(bp::GetHandleSize(back->paper_handle), bp::Size(record.size()));
  EXPECT_EQ(0, std::memcmp(*back->paper_handle, record.data(), record.size()));
  EXPECT_EQ(Write(back.get()), file);
}

TEST_F(NativeDocumentTest, WetMediaLayersKeepTheirKindAndPlanes) {
  CanvasPtr c(NewPicture(40, 60, "wet", 0, false));
  const QDRect r{4, 6, 24, 36};
  water_color_layer* wc = new_watercolor_layer_object(c.get(), &r);
  ASSERT_NE(wc, nullptr);
  const int32_t y = r.top - wc->origin_v, x = r.left - wc->origin_h;
  Paint(colour_plane_of(wc), y, x, 20, 30, 5);
  Paint(wc->wet_plane.GetPicture(), y, x, 20, 30, 6);
  Paint(wc->wet_paint_plane.GetPicture(), y, x, 20, 30, 7);
  wc->dry = 0;
  append_child(c.get(), wc);
  const QDRect ink_rect{2, 1, 12, 13};
  liquid_ink_layer_record* ink = new_liquid_ink_layer_object(c.get(), &ink_rect);
  ASSERT_NE(ink, nullptr);
  ink->threshold = 0.25f;
  ink->relief = 1.5f;
  Paint(colour_plane_of(ink), 0, 0, 10, 12, 8);
  Paint(ink->wet_plane.GetPicture(), 0, 0, 10, 12, 9);
  append_child(c.get(), ink);

  const std::vector<uint8_t> file = Write(c.get());
  CanvasPtr back(Read(file));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Write(back.get()), file);
  auto* wc2 = dynamic_cast<water_color_layer*>(first_child(back.get()));
  ASSERT_NE(wc2, nullptr);
  const int32_t y2 = r.top - wc2->origin_v, x2 = r.left - wc2->origin_h;
  EXPECT_EQ(Plane(wc2->wet_plane.GetPicture(), y2, x2, 20, 30),
            Plane(wc->wet_plane.GetPicture(), y, x, 20, 30));
  EXPECT_EQ(Plane(wc2->wet_paint_plane.GetPicture(), y2, x2, 20, 30),
            Plane(wc->wet_paint_plane.GetPicture(), y, x, 20, 30));
  EXPECT_EQ(wc2->dry, 0);
  liquid_ink_layer_record* ink2 = as_liquid_ink_layer(last_child(back.get()));
  ASSERT_NE(ink2, nullptr);
  EXPECT_EQ(ink2->threshold, 0.25f);
  EXPECT_EQ(ink2->relief, 1.5f);
  EXPECT_EQ(Plane(ink2->wet_plane.GetPicture(), 0, 0, 10, 12),
            Plane(ink->wet_plane.GetPicture(), 0, 0, 10, 12));
  EXPECT_EQ(Plane(colour_plane_of(ink2), 0, 0, 10, 12), Plane(colour_plane_of(ink), 0, 0, 10, 12));
}

// A reference layer is followed by its source layer's section: the source
// comes back held by the layer (outside the layer tree), with the link's
// transform, retain-mask byte and interpolation; the layer value is kept.
TEST_F(NativeDocumentTest, LinkedLayerKeepsItsSourceAndTransform) {
  for (const bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "raw" : "compressed");
    CanvasPtr c(NewPicture(60, 80, "linked", 0, false));
    c->header_storage_flag = raw ? 1 : 0;
    const QDRect src_rect{7, 9, 27, 39};
    layer* source = new_layer_for_rect(c.get(), src_rect, 0);
    ASSERT_NE(source, nullptr);
    source->bounds = src_rect;
    source->name = "Source";
    Paint(colour_plane_of(source), src_rect.top - source->origin_v,
          src_rect.left - source->origin_h, 20, 30, 21);
    layer* ref = AddLayer(c.get(), c.get(), QDRect{2, 3, 40, 50}, 4, "Reference");
    ref->reference_kind = 1;
    ref->reference = 1;
    ref->reference_picture = source;  // the layer holds the source's reference
    for (int i = 0; i < 12; ++i) ref->transform.words[i] = int32_t(0x10000 * (i + 1) + i);
    ref->transform.words[0] = 12 * 65536 + 0x8000;  // the source point, inside the source
    ref->transform.words[1] = 10 * 65536;
    ref->retain_mask = 1;
    ref->interpolation = 1;
    ref->layer_value_set = 1;
    ref->layer_value = 0x12345678;
    AddLayer(c.get(), c.get(), QDRect{0, 0, 5, 5}, 8, "After");

    const std::vector<uint8_t> file = Write(c.get());
    CanvasPtr back(Read(file));
    ASSERT_NE(back, nullptr) << (alerts().empty() ? 0 : alerts().front());
    EXPECT_EQ(Write(back.get()), file);
    auto* ref2 = dynamic_cast<layer*>(first_child(back.get()));
    ASSERT_NE(ref2, nullptr);
    EXPECT_EQ(ref2->name, TVXStringUTF8("Reference"));
    ASSERT_EQ(ref2->reference_kind, 1);
    EXPECT_EQ(ref2->retain_mask, 1);
    EXPECT_EQ(ref2->interpolation, 1);
    EXPECT_EQ(ref2->layer_value_set, 1);
    EXPECT_EQ(ref2->layer_value, 0x12345678);
    EXPECT_TRUE(std::equal(std::begin(ref->transform.words), std::end(ref->transform.words),
                           ref2->transform.words));
    auto* source2 = dynamic_cast<layer*>(ref2->reference_picture);
    ASSERT_NE(source2, nullptr);
    EXPECT_EQ(source2->name, TVXStringUTF8("Source"));
    EXPECT_EQ(source2->bounds.top, 7);
    EXPECT_EQ(source2->bounds.left, 9);
    EXPECT_EQ(Plane(colour_plane_of(source2), 7 - source2->origin_v, 9 - source2->origin_h, 20, 30),
              Plane(colour_plane_of(source), 7 - source->origin_v, 9 - source->origin_h, 20, 30));
    // The source is no member of the document; the layer after it is.
    cruiser* after = last_child(back.get());
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->name, TVXStringUTF8("After"));
    EXPECT_EQ(next_floater(ref2, &back->children), after);
    // The stored source point is relative to the source's corner, little-endian.
    const uint32_t second = bp::LoadBE32(file.data() + 56);
    const uint8_t ipar[4] = {'I', 'P', 'A', 'R'};
    auto at = std::search(file.begin() + second, file.end(), ipar, ipar + 4);
    ASSERT_NE(at, file.end());
    const uint8_t* d = &*at + 14;
    EXPECT_EQ(d[0x00A], 1);
    EXPECT_EQ(bp::LoadBE32(d), 0x12345678u);
    EXPECT_EQ(bp::LoadLE32(d + 0x120), uint32_t(3 * 65536 + 0x8000));
    EXPECT_EQ(bp::LoadLE32(d + 0x124), uint32_t(3 * 65536));
    EXPECT_EQ(bp::LoadBE32(file.data() + second + 60), 0x12345678u);
  }
}

// A link flag without a following pixel layer links nothing.
TEST_F(NativeDocumentTest, LinkFlagOnTheLastLayerLinksNothing) {
  CanvasPtr c(NewPicture(20, 20, "l", 0, false));
  AddLayer(c.get(), c.get(), QDRect{0, 0, 5, 5}, 1, "Only");
  std::vector<uint8_t> file = Write(c.get());
  const uint8_t ipar[4] = {'I', 'P', 'A', 'R'};
  auto at = std::search(file.begin(), file.end(), ipar, ipar + 4);
  ASSERT_NE(at, file.end());
  (&*at)[14 + 0x00A] = 1;
  CanvasPtr back(Read(file));
  ASSERT_NE(back, nullptr);
  auto* only = dynamic_cast<layer*>(first_child(back.get()));
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(only->reference_kind, 0);
  EXPECT_EQ(only->reference_picture, nullptr);
}

// The liquid-ink record keeps the light record: its words big-endian in a
// 54-byte record, little-endian in an older 53-byte one.
TEST_F(NativeDocumentTest, LiquidInkRecordKeepsTheLightRecord) {
  CanvasPtr c(NewPicture(20, 30, "ink", 0, false));
  const QDRect r{0, 0, 8, 8};
  liquid_ink_layer_record* ink = new_liquid_ink_layer_object(c.get(), &r);
  ASSERT_NE(ink, nullptr);
  Renderer::make_photvecent(0.4f, 0.6f, 0.1f, ink->light);
  ink->light[30] = 0xAB;  // a byte the record keeps as it is
  append_child(c.get(), ink);
  std::vector<uint8_t> file = Write(c.get());
  const uint8_t tag[4] = {'L', 'I', 'P', 'R'};
  auto at = std::search(file.begin(), file.end(), tag, tag + 4);
  ASSERT_NE(at, file.end());
  uint8_t* chunk = &*at - 4;
  ASSERT_EQ(bp::LoadBE32(chunk + 12), 54u);
  uint8_t* d = chunk + 18;
  EXPECT_EQ(bp::LoadBE32(d + 8), std::bit_cast<uint32_t>(0.4f));
  EXPECT_EQ(bp::LoadBE32(d + 16), std::bit_cast<uint32_t>(0.1f));
  EXPECT_EQ(bp::LoadBE16(d + 32), 1638);  // ambient, 4.12
  EXPECT_EQ(bp::LoadBE16(d + 34), 2458);  // diffuse, 4.12
  EXPECT_EQ(d[38], 0xAB);
  EXPECT_EQ(d[52], 1);
  EXPECT_EQ(d[53], 0);
  {
    CanvasPtr back(Read(file));
    ASSERT_NE(back, nullptr);
    liquid_ink_layer_record* ink2 = as_liquid_ink_layer(first_child(back.get()));
    ASSERT_NE(ink2, nullptr);
    EXPECT_TRUE(std::equal(std::begin(ink->light), std::end(ink->light), ink2->light));
  }
  // The same values as an older record: 53 bytes, every word little-endian
  // (the chunk's total length is unchanged: 53 bytes are padded to 54).
  bp::StoreBE32(chunk + 12, 53);
  bp::StoreLE32(d, std::bit_cast<uint32_t>(0.75f));
  bp::StoreLE32(d + 4, std::bit_cast<uint32_t>(2.0f));
  bp::StoreLE32(d + 8, std::bit_cast<uint32_t>(0.4f));
  bp::StoreLE32(d + 12, std::bit_cast<uint32_t>(0.6f));
  bp::StoreLE32(d + 16, std::bit_cast<uint32_t>(0.1f));
  bp::StoreLE16(d + 32, 1638);
  bp::StoreLE16(d + 34, 2458);
  d[52] = 7;  // any non-zero version reads as 1
  d[53] = 0;
  CanvasPtr old(Read(file));
  ASSERT_NE(old, nullptr);
  liquid_ink_layer_record* ink3 = as_liquid_ink_layer(first_child(old.get()));
  ASSERT_NE(ink3, nullptr);
  EXPECT_EQ(ink3->threshold, 0.75f);
  EXPECT_EQ(ink3->relief, 2.0f);
  EXPECT_TRUE(std::equal(std::begin(ink->light), std::end(ink->light), ink3->light));
}

TEST_F(NativeDocumentTest, GroupsOffPutMembersAtTheTopLevel) {
  CanvasPtr c(NewPicture(20, 30, "g", 0, false));
  cruiser_group* group = new_layer_group();
  append_child(c.get(), group);
  AddLayer(c.get(), group, QDRect{0, 0, 5, 5}, 1, "A");
  const std::vector<uint8_t> file = Write(c.get());
  groups_switch() = false;
  CanvasPtr back(Read(file));
  ASSERT_NE(back, nullptr);
  cruiser* only = first_child(back.get());
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(only->kind, kFloaterPixel);
  EXPECT_EQ(last_child(back.get()), only);
}

// A text section without its 'TEXT' record ends the read and keeps the
// layers read before it.
TEST_F(NativeDocumentTest, TextSectionWithoutItsRecordEndsTheRead) {
  CanvasPtr c(NewPicture(20, 30, "t", 0, false));
  for (int i = 0; i < 3; ++i) AddLayer(c.get(), c.get(), QDRect{0, 0, 5, 5}, uint32_t(i), "L");
  std::vector<uint8_t> file = Write(c.get());
  const uint32_t first = bp::LoadBE32(file.data() + 56);
  const uint32_t second = first + bp::LoadBE32(file.data() + first + 56);
  uint8_t* h = file.data() + second;
  bp::StoreBE32(h + 4, 0);  // rows and columns 0
  bp::StoreBE16(h + 8, uint16_t(bp::LoadBE16(h + 8) | 0x0080));
  CanvasPtr back(Read(file));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(alerts().empty());
  ASSERT_NE(first_child(back.get()), nullptr);
  EXPECT_EQ(first_child(back.get()), last_child(back.get()));
}

// An older canvas keeps the wet paint of its wet rectangle in stream 1; a
// rectangle outside the canvas is refused.
TEST_F(NativeDocumentTest, LegacyWetStreamFillsTheWetRectangle) {
  auto make = [](const QDRect& wet) {
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    auto w = bf::open_riff_writer(&out, 12, 16, bf::kRiffPixels32, 5, true, 0);
    EXPECT_NE(w, nullptr);
    w->header.flags |= bf::kRiffCanvas | bf::kRiffWatercolourOrLegacyWet;
    w->header.wet_rect[0] = wet.top;
    w->header.wet_rect[1] = wet.left;
    w->header.wet_rect[2] = wet.bottom;
    w->header.wet_rect[3] = wet.right;
    bf::write_riff_section_start(w.get());
    std::vector<uint32_t> row(16, 0xFFFFFFFFu);
    bf::begin_riff_stream(w.get(), bf::kRiffPixels32, 0);
    for (int i = 0; i < 12; ++i) bf::encode_riff_row(w.get(), row.data());
    const int16_t columns = w->header.columns;
    w->header.columns = int16_t(std::max(wet.right - wet.left, 1));
    bf::begin_riff_stream(w.get(), bf::kRiffPixels32, 1);
    for (int i = 0; i < std::max(wet.bottom - wet.top, 1); ++i) {
      for (int j = 0; j < 16; ++j) row[size_t(j)] = 0x01000000u * uint32_t(i + 1) + uint32_t(j);
      bf::encode_riff_row(w.get(), row.data());
    }
    w->header.columns = columns;
    EXPECT_TRUE(bf::finish_riff_writer(std::move(w), false));
    const std::string bytes = out.str();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  };
  CanvasPtr back(Read(make(QDRect{2, 3, 6, 9})));
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(back->wet_paint_plane.IsValid());
  const std::vector<uint32_t> wet = Plane(back->wet_paint_plane.GetPicture(), 2, 3, 4, 6);
  EXPECT_EQ(wet[0], 0x01000000u);
  EXPECT_EQ(wet[size_t(3 * 6 + 5)], 0x04000005u);
  EXPECT_EQ(Plane(back->wet_paint_plane.GetPicture(), 6, 3, 1, 6), std::vector<uint32_t>(6, 0u));

  alerts().clear();
  EXPECT_EQ(Read(make(QDRect{2, 3, 6, 17})), nullptr);
  EXPECT_EQ(alerts(), std::vector<int16_t>{bf::kAlertNativeUnreadable});
}

// The write shows its progress row by row and reaches the whole exactly.
TEST_F(NativeDocumentTest, WriteProgressCountsEveryRow) {
  // Each cancel check comes before its update takes its fraction: the
  // fraction a check sees is the one before.
  static std::vector<float> steps;
  static std::string message;
  steps.clear();
  bwtest::ProgressWatch progress;
  progress.cancel = [] {
    steps.push_back(current_progress().last_fraction);
    message = current_progress().message;
    return false;
  };
  CanvasPtr c(NewPicture(20, 30, "p", 0, false));
  AddLayer(c.get(), c.get(), QDRect{2, 3, 9, 11}, 1, "A");
  const uint32_t begun = progress_begin_count();
  const std::vector<uint8_t> file = Write(c.get());
  EXPECT_EQ(progress_begin_count(), begun + 1);
  EXPECT_EQ(progress_depth(), 0);  // ended
  // One update per row, and the closing one of the shown display.
  ASSERT_EQ(steps.size(), size_t(20 + 7 + 1));
  EXPECT_EQ(steps.front(), 0.0f);
  EXPECT_EQ(steps.back(), 1.0f);
  EXPECT_EQ(message, "Saving file");
  EXPECT_NE(CanvasPtr(Read(file)), nullptr);
}

TEST_F(NativeDocumentTest, ReaderRefusals) {
  const std::vector<uint8_t> golden = GoldenCanvas();
  struct Case {
    const char* what;
    size_t at;
    std::vector<uint8_t> bytes;
    int16_t alert;
  };
  const Case cases[] = {
      {"canvas kind 3", 10, {0x00, 0x03}, bf::kAlertNativeBadKind},
      {"negative rows", 4, {0xFF, 0xFE}, bf::kAlertNativeUnreadable},
      {"next section loops back", 56, {0xFF, 0xFF, 0xFF, 0xC0}, bf::kAlertNativeUnreadable},
      {"next section onto itself", 56, {0, 0, 0, 0}, 0},
      {"next section past the end", 56, {0x00, 0x10, 0x00, 0x00}, bf::kAlertNativeUnreadable},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    alerts().clear();
    std::vector<uint8_t> file = golden;
    std::memcpy(file.data() + k.at, k.bytes.data(), k.bytes.size());
    CanvasPtr back(Read(file));
    if (k.alert == 0) {
      EXPECT_NE(back, nullptr);
      continue;
    }
    EXPECT_EQ(back, nullptr);
    ASSERT_FALSE(alerts().empty());
    EXPECT_EQ(alerts().front(), k.alert);
  }
}

TEST_F(NativeDocumentTest, CancelledReadReturnsNothingWithoutAnAlert) {
  CanvasPtr c(NewPicture(30, 20, "c", 0, false));
  const std::vector<uint8_t> file = Write(c.get());
  bwtest::ProgressWatch progress;
  progress.cancel = [] { return current_progress().last_fraction > 0.5f; };
  const uint32_t begun = progress_begin_count();
  EXPECT_EQ(Read(file), nullptr);
  EXPECT_EQ(progress_begin_count(), begun + 1);
  EXPECT_EQ(progress_depth(), 0);  // the display closed
  EXPECT_TRUE(alerts().empty());   // no alert
}

TEST_F(NativeDocumentTest, ResolutionZeroOpensAs72) {
  std::vector<uint8_t> file = GoldenCanvas();
  file[30] = file[31] = 0;
  CanvasPtr back(Read(file));
  ASSERT_NE(back, nullptr);
  EXPECT_FLOAT_EQ(back->resolution, 72.0f);
}

TEST_F(NativeDocumentTest, EveryTruncationFailsCleanly) {
  CanvasPtr c(NewPicture(12, 9, "t", 0, false));
  Paint(colour_plane_of(c.get()), 0, 0, 12, 9, 5);
  AddLayer(c.get(), c.get(), QDRect{2, 2, 6, 7}, 4, "L");
  const std::vector<uint8_t> file = Write(c.get());
  for (size_t n = 0; n < file.size(); ++n) {
    CanvasPtr back(Read(std::vector<uint8_t>(file.begin(), file.begin() + long(n))));
    if (back) {
      // Only a cut inside the last section's chunks can still give a document.
      EXPECT_GT(n, 200u);
    }
  }
}

TEST_F(NativeDocumentTest, DuplicationHooksAreInstalled) {
  install_fileio_services();
  const auto& files = document_file_services();
  ASSERT_NE(files.write_native_document, nullptr);
  ASSERT_NE(files.read_native_document, nullptr);
  CanvasPtr c(NewPicture(8, 8, "dup", 0, false));
  Paint(colour_plane_of(c.get()), 0, 0, 8, 8, 2);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(files.write_native_document(c.get(), &bytes));
  CanvasPtr copy(files.read_native_document(bytes));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Plane(colour_plane_of(copy.get()), 0, 0, 8, 8),
            Plane(colour_plane_of(c.get()), 0, 0, 8, 8));
  EXPECT_EQ(files.read_native_document(std::vector<uint8_t>(10, 0)), nullptr);
}

}  // namespace native_doc_test
