#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selectionops/NativeMaskRecords.h"
#include "app/fileio/DocumentFiles.h"
#include "app/fileio/NativeDocument.h"
#include "app/fileio/NativeFormat.h"
#include "app/fileio/NativeImageFormat.h"
#include "app/fileio/OpenImage.h"
#include "app/fileio/RiffCodec.h"
#include "app/fileio/fileio_wiring.h"
#include "platform/os/endian.h"
#include "platform/os/seams.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/feature_rule.h"

// Mask channels (the document's and a layer's) and layer masks in a native
// document: streams 3 ..., 'MASK'/'UniN' ids 1 ... and the layer-mask
// section after its layer.
namespace {

using CanvasPtr = std::unique_ptr<canvas, void (*)(canvas*)>;

int shape_layers(canvas* c) {
  int n = 0;
  ListLinks* head = child_list(c);
  for (ListLinks* l = head->next; l != head; l = l->next)
    if (floater_of(l)->kind == kFloaterShape) ++n;
  return n;
}

CanvasPtr Hold(canvas* c) {
  return CanvasPtr(c, [](canvas* p) { release_picture(p); });
}

std::string Write(canvas* c) {
  std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
  EXPECT_EQ(bw::fileio::WriteRiffDocument(&out, c, true, false), 0);
  return out.str();
}

CanvasPtr Read(const std::string& bytes) {
  std::istringstream in(bytes, std::ios::binary);
  return Hold(bw::fileio::ReadRiffDocument(&in, "m", {}));
}

TVXStringUTF8 Utf8(const char* s) {
  TVXStringUTF8 t;
  t.AssignUTF8(s);
  return t;
}

void Pattern(mask_channel* c, uint32_t seed) {
  std::vector<uint8_t> row(size_t(c->width));
  for (int16_t y = 0; y < c->height; ++y) {
    for (size_t x = 0; x < row.size(); ++x) row[x] = uint8_t(x * 7 + size_t(y) * 13 + seed);
    ASSERT_TRUE(write_channel_bytes(c, y, 0, c->width, row.data()));
  }
}

std::vector<uint8_t> Bytes(mask_channel* c) {
  std::vector<uint8_t> all(size_t(c->width) * size_t(c->height));
  for (int16_t y = 0; y < c->height; ++y)
    read_channel_bytes(c, y, 0, c->width, all.data() + size_t(y) * size_t(c->width));
  return all;
}

// A layer channel's bytes over the layer's bounds.
std::vector<uint8_t> BoundsBytes(mask_channel* c, const layer* l) {
  const QDRect& b = l->bounds;
  const int16_t columns = int16_t(b.right - b.left);
  std::vector<uint8_t> all(size_t(columns) * size_t(b.bottom - b.top));
  for (int16_t y = 0; y < b.bottom - b.top; ++y)
    read_channel_bytes(c, int16_t(b.top - l->origin_v + y), int16_t(b.left - l->origin_h), columns,
                       all.data() + size_t(y) * size_t(columns));
  return all;
}

mask_channel* Channel(picture* p, int i) {
  ListLinks* l = p->channels.next;
  for (; i > 0 && l != &p->channels; --i) l = l->next;
  return l == &p->channels ? nullptr : mask_channel_of(l);
}

// Where the data of the n-th chunk of `type` and `id` starts (chunks without
// a name), or npos.
size_t ChunkData(const std::string& file, const char* type, int16_t id, int n = 0) {
  for (size_t at = file.find(type); at != std::string::npos; at = file.find(type, at + 1)) {
    if (at < 4 || at + 14 > file.size()) continue;
    const auto* d = reinterpret_cast<const uint8_t*>(file.data()) + at - 4;
    if (int16_t(bw::platform::LoadBE16(d + 8)) != id || bw::platform::LoadBE16(d + 10) != 18)
      continue;
    if (n-- == 0) return at - 4 + 18;
  }
  return std::string::npos;
}

class NativeMasks : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_fileio_for_tests();
    register_image_format(bw::fileio::native_image_format());
    doc = NewPicture(30, 40, "m", 0, false);
    held.reset(doc);
  }

  // Two document channels (the first kept inverted, with a long name), a
  // layer with its own channel and a layer mask that reaches past the
  // canvas.
  void Build(bool raw) {
    doc->header_storage_flag = raw ? 1 : 0;
    mask_channel* a = add_mask_channel(doc, doc, Utf8(long_name.c_str()));
    mask_channel* b = add_mask_channel(doc, doc, Utf8("Zweite Maske \xC3\xBC"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->view_masked = 0;
    a->visible = 1;
    a->opacity = 12345;
    a->colour = 0x00123456;
    b->view_masked = 1;
    b->opacity = 65535;
    b->colour = 0x0000FF00;
    Pattern(a, 1);
    Pattern(b, 2);
    lay = new_layer_for_rect(doc, QDRect{4, 6, 24, 36}, 0xFF102030u);
    ASSERT_NE(lay, nullptr);
    lay->bounds = QDRect{4, 6, 24, 36};
    append_child(doc, lay);
    mask_channel* own = add_mask_channel(doc, lay, Utf8("Own"));
    ASSERT_NE(own, nullptr);
    Pattern(own, 3);
    ASSERT_TRUE(create_layer_mask(lay, QDRect{-3, 2, 26, 45}, doc->bounds, 0x80));
    auto* m = static_cast<LayerMask*>(lay->mask_entry);
    m->state_flag = 0;
    m->enabled = 1;
    Pattern(m, 4);
  }

  std::string long_name = std::string(70, 'x') + "-end";
  canvas* doc = nullptr;
  CanvasPtr held{nullptr, [](canvas* p) { release_picture(p); }};
  layer* lay = nullptr;
};

TEST_F(NativeMasks, ChannelsAndLayerMaskComeBackAndRewriteIdentically) {
  for (bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "raw" : "compressed");
    SetUp();
    Build(raw);
    const std::string first = Write(doc);
    CanvasPtr back = Read(first);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Write(back.get()), first);

    ASSERT_EQ(mask_channel_count(back.get()), 2);
    for (int i = 0; i < 2; ++i) {
      mask_channel* was = Channel(doc, i);
      mask_channel* now = Channel(back.get(), i);
      EXPECT_EQ(now->name, was->name);
      EXPECT_EQ(now->view_masked, was->view_masked);
      EXPECT_EQ(now->visible, was->visible);
      EXPECT_EQ(now->opacity, was->opacity);
      EXPECT_EQ(now->colour & 0xFFFFFF, was->colour & 0xFFFFFF);
      EXPECT_EQ(Bytes(now), Bytes(was));
    }
    auto* l2 = dynamic_cast<layer*>(first_child(back.get()));
    ASSERT_NE(l2, nullptr);
    ASSERT_EQ(mask_channel_count(l2), 1);
    EXPECT_EQ(Channel(l2, 0)->name, Utf8("Own"));
    // A layer's channel is stored over the layer's bounds.
    EXPECT_EQ(BoundsBytes(Channel(l2, 0), l2), BoundsBytes(Channel(lay, 0), lay));

    auto* m = static_cast<LayerMask*>(lay->mask_entry);
    auto* m2 = static_cast<LayerMask*>(l2->mask_entry);
    ASSERT_NE(m2, nullptr);
    const QDRect r = channel_origin(m), r2 = channel_origin(m2);
    EXPECT_EQ(std::vector<int>({r2.top, r2.left, r2.bottom, r2.right}),
              std::vector<int>({r.top, r.left, r.bottom, r.right}));
    EXPECT_EQ(m2->default_byte, 0x80);
    EXPECT_EQ(m2->state_flag, 0);
    EXPECT_EQ(m2->enabled, 1);
    EXPECT_EQ(Bytes(m2), Bytes(m));

    // The inverted channel's record: view_masked 0, opacity, colour, and the
    // name cut to 63 characters; its 'UniN' holds all of it.
    const size_t rec = ChunkData(first, "MASK", 1);
    ASSERT_NE(rec, std::string::npos);
    const auto* d = reinterpret_cast<const uint8_t*>(first.data()) + rec;
    EXPECT_EQ(d[0], 0);
    EXPECT_EQ(d[1], 1);
    EXPECT_EQ(bw::platform::LoadBE16(d + 2), 12345);
    EXPECT_EQ(bw::platform::LoadBE32(d + 4), 0x00123456u);
    EXPECT_EQ(d[40], 63);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 41), 63), long_name.substr(0, 63));
    const size_t uni = ChunkData(first, "UniN", 1);
    ASSERT_NE(uni, std::string::npos);
    EXPECT_EQ(std::string(first.c_str() + uni), long_name);
  }
}

// A document without channels, masks or friskets writes no record of them.
TEST_F(NativeMasks, NoChannelsWritesNoSelectionRecords) {
  layer* l = new_layer_for_rect(doc, QDRect{2, 2, 9, 9}, 0xFF405060u);
  l->bounds = QDRect{2, 2, 9, 9};
  append_child(doc, l);
  const std::string file = Write(doc);
  EXPECT_EQ(file.find("MASK"), std::string::npos);
  EXPECT_EQ(file.find("QZKT"), std::string::npos);
  CanvasPtr back = Read(file);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Channel(back.get(), 0), nullptr);
  ASSERT_NE(first_child(back.get()), nullptr);
  EXPECT_EQ(first_child(back.get())->mask_entry, nullptr);
}

// A 'MASK' name length past its 64-byte field reads as 63 characters; with
// no 'UniN' that is the name.
TEST_F(NativeMasks, OverlongStoredNameIsCut) {
  Build(false);
  std::string file = Write(doc);
  const size_t rec = ChunkData(file, "MASK", 1);
  const size_t uni = ChunkData(file, "UniN", 1);
  ASSERT_NE(rec, std::string::npos);
  ASSERT_NE(uni, std::string::npos);
  file[rec + 40] = char(200);
  bw::platform::StoreBE16(reinterpret_cast<uint8_t*>(file.data()) + uni - 18 + 8, 99);
  CanvasPtr back = Read(file);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Channel(back.get(), 0)->name.ToStdString(), long_name.substr(0, 63));
}

// The canvas's stored paths become the document's outlines; a remembered
// answer to the paths question drops them (0), keeps them (1) or drops them
// and cancels the open (2).
TEST_F(NativeMasks, CanvasPathsFollowTheRememberedAnswer) {
  layer* source = new_layer_for_rect(doc, QDRect{0, 0, 8, 8}, 0);
  const LongPoint pts[5] = {{1 << 16, 1 << 16},
                            {6 << 16, 1 << 16},
                            {6 << 16, 6 << 16},
                            {1 << 16, 6 << 16},
                            {1 << 16, 1 << 16}};
  ASSERT_NE(add_outline_frisket(source, pts, "Path"), nullptr);
  const std::vector<uint8_t> block = pack_native_friskets(source);
  release_cruiser(source);
  ASSERT_FALSE(block.empty());
  std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
  {
    auto w = bw::fileio::open_riff_writer(&out, 4, 4, bw::fileio::kRiffPixels32, 5, true, 0);
    ASSERT_NE(w, nullptr);
    w->header.flags |= bw::fileio::kRiffCanvas;
    bw::fileio::write_riff_section_start(w.get());
    const uint32_t row[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    bw::fileio::begin_riff_stream(w.get(), bw::fileio::kRiffPixels32, 0);
    for (int i = 0; i < 4; ++i) bw::fileio::encode_riff_row(w.get(), row);
    bw::fileio::write_riff_chunk(w.get(), bw::fileio::chunk::kFriskets, 0, "Friskets", block.data(),
                                 int32_t(block.size()));
    bw::fileio::end_riff_chunk_list(w.get());
    ASSERT_TRUE(bw::fileio::finish_riff_writer(std::move(w), false));
  }
  const std::string file = out.str();
  struct Case {
    bool ask, reuse;
    int16_t answer;
    bool opens, keeps;
    int shapes;
  };
  for (const Case& k : {Case{false, false, 2, true, true, 0}, Case{true, false, 2, true, true, 0},
                        Case{true, true, 0, true, false, 0}, Case{true, true, 1, true, false, 1},
                        Case{true, true, 2, false, false, 0}}) {
    SCOPED_TRACE(std::to_string(k.ask) + std::to_string(k.reuse) + std::to_string(k.answer));
    bw::fileio::native_document_state().paths_answer = k.answer;
    bw::fileio::RiffReadOptions options;
    options.ask_about_paths = k.ask;
    options.reuse_answer = k.reuse;
    std::istringstream in(file, std::ios::binary);
    CanvasPtr back = Hold(bw::fileio::ReadRiffDocument(&in, "p", options));
    ASSERT_EQ(back != nullptr, k.opens);
    if (back) {
      EXPECT_EQ(!list_is_empty(&back->friskets), k.keeps);
      // Kept paths come back as the document's outlines, not rendered.
      EXPECT_EQ(back->frisket_outlines_shown, k.keeps ? 1 : 0);
      EXPECT_EQ(back->marquee_shown, 0);
      EXPECT_EQ(shape_layers(back.get()), k.shapes);
    }
  }
  // The open dispatch hands the question's options to the reader.
  char dir[] = "/tmp/bw-paths-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/paths.rif";
  std::ofstream(path, std::ios::binary) << file;
  bwtest::UseFeatureRule([](const char* key) { return std::string(key) == "ft_RIFF"; });
  bw::fileio::native_document_state().paths_answer = 2;
  bw::fileio::OpenImageOptions open;
  open.interactive = true;
  open.reuse_answer = true;
  canvas* opened = nullptr;
  int16_t format = 0;
  EXPECT_FALSE(bw::fileio::open_image_file(path, open, &opened, &format));
  EXPECT_EQ(opened, nullptr);
  EXPECT_EQ(format, 1);
  open.reuse_answer = false;
  EXPECT_TRUE(bw::fileio::open_image_file(path, open, &opened, &format));
  CanvasPtr kept = Hold(opened);
  ASSERT_NE(kept, nullptr);
  EXPECT_FALSE(list_is_empty(&kept->friskets));
  kept.reset();

  // Without a remembered answer the open command asks, and remembers the
  // answer: Yes makes the path a shape layer, No drops it, Cancel gives up
  // the open.
  static const char* press = nullptr;
  bw::platform::SetAlertRunner([](bw::platform::Alert& alert) -> int16_t {
    for (const bw::platform::AlertItem& item : alert.items)
      if (item.type == bw::platform::kAlertButtonItem && press != nullptr && item.text == press)
        return item.number;
    return -1;
  });
  struct Asked {
    const char* press;
    int16_t answer;
    bool opens;
    int shapes;
  };
  for (const Asked& a :
       {Asked{"Yes", 1, true, 1}, Asked{"No", 0, true, 0}, Asked{"Cancel", 2, false, 0}}) {
    SCOPED_TRACE(a.press);
    press = a.press;
    bw::fileio::OpenDocumentOptions asking;
    asking.ask_about_paths = true;
    std::string where = path;
    bw::fileio::OpenOutcome outcome = bw::fileio::OpenOutcome::kNothing;
    CanvasPtr asked = Hold(bw::fileio::DoOpenDocument(&where, asking, nullptr, &outcome));
    EXPECT_EQ(asked != nullptr, a.opens);
    EXPECT_EQ(bw::fileio::native_document_state().paths_answer, a.answer);
    if (asked) {
      EXPECT_TRUE(list_is_empty(&asked->friskets));
      EXPECT_EQ(shape_layers(asked.get()), a.shapes);
    }
  }
  bw::platform::SetAlertRunner(nullptr);
  std::remove(path.c_str());
  rmdir(dir);
  bw::fileio::reset_native_document_for_tests();
}

// 'MASK' records beyond the mask streams read are ignored: with the second
// channel's directory entry cleared, one channel comes back.
TEST_F(NativeMasks, RecordsBeyondTheStreamsAreIgnored) {
  Build(false);
  std::string file = Write(doc);
  auto* bytes = reinterpret_cast<uint8_t*>(file.data());
  const uint32_t directory = bw::platform::LoadBE32(bytes + 26);
  bw::platform::StoreBE32(bytes + directory + 4 * 8 + 4, 0);
  CanvasPtr back = Read(file);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(mask_channel_count(back.get()), 1);
  EXPECT_EQ(Channel(back.get(), 0)->name.ToStdString(), long_name);
}

// Every truncation of a small document with a channel, a layer channel and
// a layer mask fails cleanly or reads what is there.
TEST_F(NativeMasks, EveryTruncationIsSafe) {
  held.reset(doc = NewPicture(6, 9, "t", 0, false));
  mask_channel* a = add_mask_channel(doc, doc, Utf8("A"));
  ASSERT_NE(a, nullptr);
  Pattern(a, 5);
  layer* l = new_layer_for_rect(doc, QDRect{1, 2, 5, 7}, 0xFF000000u);
  l->bounds = QDRect{1, 2, 5, 7};
  append_child(doc, l);
  ASSERT_NE(add_mask_channel(doc, l, Utf8("B")), nullptr);
  ASSERT_TRUE(create_layer_mask(l, l->bounds, doc->bounds, 9));
  const std::string file = Write(doc);
  for (size_t n = 0; n < file.size(); ++n) Read(file.substr(0, n));
  EXPECT_NE(Read(file), nullptr);
}

// A layer-mask section with no layer before it, and a mask stream of the
// wrong kind, end the read.
TEST_F(NativeMasks, DamagedMaskSectionsAreRefused) {
  Build(false);
  const std::string file = Write(doc);
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  const uint32_t layer_base = bw::platform::LoadBE32(bytes + 56);

  std::string orphan = file;
  auto* flags = reinterpret_cast<uint8_t*>(orphan.data()) + layer_base + 8;
  bw::platform::StoreBE16(flags, uint16_t(bw::platform::LoadBE16(flags) | 0x0040));
  EXPECT_EQ(Read(orphan), nullptr);

  std::string wrong_kind = file;
  const uint32_t directory = bw::platform::LoadBE32(bytes + 26);
  bw::platform::StoreBE16(reinterpret_cast<uint8_t*>(wrong_kind.data()) + directory + 3 * 8, 7);
  EXPECT_EQ(Read(wrong_kind), nullptr);
}

}  // namespace
