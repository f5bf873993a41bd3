#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/document_wiring.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/view/Rulers.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/OutputTarget.h"
#include "app/formats/psd/PsdFormat.h"
#include "app/formats/psd/PsdReader.h"
#include "app/formats/psd/PsdWriter.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/TVXiostream.h"
#include "platform/os/endian.h"
#include "platform/os/packbits.h"
#include "rip/PicDB.h"
#include "support/app_alerts.h"
#include "support/feature_rule.h"
#include "support/file_size_limit.h"
#include "support/progress_watch.h"
#include "support/read_result.h"
#include "support/saved_file.h"
#include "support/test_env.h"

namespace psd_writer_test {

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;

// What a written file holds, parsed independently of the reader.
struct Channel {
  int16_t id = 0;
  uint32_t length = 0;
  std::vector<uint8_t> data;
};
struct Record {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  std::vector<Channel> channels;
  std::string key;
  uint8_t opacity = 0, flags = 0;
  std::string short_name;
  std::map<std::string, std::vector<uint8_t>> blocks;
  std::vector<std::string> block_order;
};
struct Parsed {
  uint16_t channels = 0;
  std::map<uint16_t, std::vector<uint8_t>> resources;
  uint32_t section_length = 0;
  std::vector<Record> records;
  uint16_t composite_compression = 0;
  size_t composite_at = 0;
  bool sound = true;
};

std::string four(const uint8_t* p) {
  return std::string(reinterpret_cast<const char*>(p), 4);
}

Parsed Parse(const std::vector<uint8_t>& f) {
  Parsed out;
  size_t at = 0;
  const auto need = [&](size_t n) {
    if (at + n > f.size()) out.sound = false;
    return out.sound;
  };
  if (!need(26) || four(&f[0]) != "8BPS") return out.sound = false, out;
  out.channels = LoadBE16(&f[12]);
  at = 26;
  if (!need(4)) return out;
  at += 4 + LoadBE32(&f[at]);
  if (!need(4)) return out;
  const size_t res_end = at + 4 + LoadBE32(&f[at]);
  at += 4;
  while (at < res_end && need(12)) {
    const uint16_t id = LoadBE16(&f[at + 4]);
    const uint32_t size = LoadBE32(&f[at + 8]);
    at += 12;
    if (!need(size)) return out;
    out.resources[id].assign(f.begin() + long(at), f.begin() + long(at + size));
    at += (size + 1) & ~1u;
  }
  if (at != res_end || !need(4)) return out.sound = false, out;
  out.section_length = LoadBE32(&f[at]);
  const size_t section_end = at + 4 + out.section_length;
  at += 4;
  if (out.section_length > 0) {
    if (!need(6)) return out;
    const size_t info_end = at + 4 + LoadBE32(&f[at]);
    const uint16_t count = LoadBE16(&f[at + 4]);
    at += 6;
    for (uint16_t i = 0; i < count && out.sound; ++i) {
      Record r;
      if (!need(18)) return out;
      r.top = int32_t(LoadBE32(&f[at]));
      r.left = int32_t(LoadBE32(&f[at + 4]));
      r.bottom = int32_t(LoadBE32(&f[at + 8]));
      r.right = int32_t(LoadBE32(&f[at + 12]));
      const uint16_t n = LoadBE16(&f[at + 16]);
      at += 18;
      for (uint16_t c = 0; c < n && need(6); ++c, at += 6)
        r.channels.push_back({int16_t(LoadBE16(&f[at])), LoadBE32(&f[at + 2]), {}});
      if (!need(16) || four(&f[at]) != "8BIM") return out.sound = false, out;
      r.key = four(&f[at + 4]);
      r.opacity = f[at + 8];
      r.flags = f[at + 10];
      const size_t extra_end = at + 16 + LoadBE32(&f[at + 12]);
      at += 16;
      if (!need(4)) return out;
      at += 4 + LoadBE32(&f[at]);  // layer mask data
      if (!need(4)) return out;
      at += 4 + LoadBE32(&f[at]);  // blending ranges
      if (!need(1)) return out;
      const uint8_t len = f[at];
      r.short_name.assign(reinterpret_cast<const char*>(&f[at + 1]), len);
      at += (len + 1 + 3) & ~3u;
      while (at < extra_end && need(12)) {
        if (four(&f[at]) != "8BIM") return out.sound = false, out;
        const std::string key = four(&f[at + 4]);
        const uint32_t size = LoadBE32(&f[at + 8]);
        at += 12;
        if (!need(size)) return out;
        r.blocks[key].assign(f.begin() + long(at), f.begin() + long(at + size));
        r.block_order.push_back(key);
        at += size;
      }
      if (at != extra_end) out.sound = false;
      out.records.push_back(r);
    }
    for (Record& r : out.records)
      for (Channel& c : r.channels) {
        if (!need(c.length)) return out;
        c.data.assign(f.begin() + long(at), f.begin() + long(at + c.length));
        at += c.length;
      }
    if ((at & 1) != 0) ++at;
    if (at != info_end) out.sound = false;
    at += 4;  // global layer-mask length
  }
  if (at != section_end || !need(2)) return out.sound = false, out;
  out.composite_compression = LoadBE16(&f[at]);
  out.composite_at = at + 2;
  return out;
}

// The rows of one channel's data, unpacked.
std::vector<uint8_t> ChannelRows(const Channel& c, int32_t width, int32_t height) {
  std::vector<uint8_t> rows(size_t(width) * size_t(height));
  const uint16_t comp = LoadBE16(c.data.data());
  if (comp == 0) {
    EXPECT_EQ(c.data.size(), 2 + rows.size());
    std::copy(c.data.begin() + 2, c.data.end(), rows.begin());
    return rows;
  }
  size_t at = 2 + size_t(height) * 2;
  for (int32_t y = 0; y < height; ++y) {
    const uint16_t n = LoadBE16(&c.data[2 + 2 * size_t(y)]);
    EXPECT_EQ(
        bw::platform::unpack_bits(&c.data[at], n, &rows[size_t(y) * size_t(width)], size_t(width)),
        int64_t(n));
    at += n;
  }
  EXPECT_EQ(at, c.data.size());
  return rows;
}

uint32_t Lyid(const Record& r) {
  return LoadBE32(r.blocks.at("lyid").data());
}

std::vector<uint8_t> Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string Utf8(const TVXStringUTF8& s) {
  return s.UTF8CString() != nullptr ? s.UTF8CString() : "";
}

std::vector<cruiser*> Children(cruiser_group* g) {
  std::vector<cruiser*> out;
  for (ListLinks* l = g->children.next; l != &g->children; l = l->next)
    out.push_back(floater_of(l));
  return out;
}

uint32_t PixelAt(picture* p, int32_t x, int32_t y) {
  uint32_t v = 0;
  ReadPictureRow(colour_plane_of(p), y - p->origin_v, x - p->origin_h, 1, &v);
  return v;
}

class PsdWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    install_document_services();
    const char* dir = std::getenv("TMPDIR");
    folder_ = std::filesystem::path(dir != nullptr ? dir : "/tmp") / "psd-writer";
    std::filesystem::create_directories(folder_);
    path_ = (folder_ / "doc.psd").string();
  }
  void TearDown() override { bwtest::SwitchEveryFeatureOff(); }

  canvas* NewDoc(int16_t h, int16_t w) {
    canvas* c = NewPicture(h, w, path_.c_str(), 0xFF808080u, false);
    EXPECT_NE(c, nullptr);
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int16_t y = 0; y < h; ++y) {
      for (int16_t x = 0; x < w; ++x)
        row[size_t(x)] = 0xFF000000u | uint32_t(x * 20) << 16 | uint32_t(y * 30) << 8 | 7u;
      WritePictureRow(colour_plane_of(c), y, 0, w, row.data());
    }
    return c;
  }
  // An opaque layer over `r` filled with `colour`, linked into `group`.
  layer* AddLayer(canvas* c, cruiser_group* group, QDRect r, uint32_t colour, const char* name) {
    layer* l = new_layer_for_rect(c, r, 0xFF000000u);
    EXPECT_NE(l, nullptr);
    l->kind = kFloaterPixel;
    l->bounds = r;
    l->origin_h = int16_t(r.left - l->content_h);
    l->origin_v = int16_t(r.top - l->content_v);
    l->masking_options[0] = 0;
    l->masking_options[1] = 1;
    l->nesting_depth = 1;
    l->name = TVXStringUTF8(name);
    std::vector<uint32_t> row(size_t(r.right - r.left), colour & 0x00FFFFFFu);
    for (int32_t y = r.top; y < r.bottom; ++y)
      WritePictureRow(colour_plane_of(l), y - l->origin_v, r.left - l->origin_h, r.right - r.left,
                      row.data());
    append_child(group, l);
    return l;
  }
  cruiser_group* AddGroup(cruiser_group* parent, const char* name) {
    cruiser_group* g = new_layer_group();
    g->name = TVXStringUTF8(name);
    append_child(parent, g);
    return g;
  }
  canvas* ReadBack() {
    std::vector<uint8_t> f = Slurp(path_);
    TVXstrstream s(reinterpret_cast<char*>(f.data()), int32_t(f.size()), TVXiostream::kRead);
    return bwtest::ShownOnFailure(
        read_photoshop_file(s, path_.c_str(), false, false, false, false, false));
  }
  std::filesystem::path folder_;
  std::string path_;
};

TEST_F(PsdWriter, NoLayersWritesAnEmptySectionAndTheComposite) {
  canvas* c = NewDoc(6, 9);
  for (const bool raw : {false, true}) {
    SCOPED_TRACE(raw);
    ASSERT_EQ(bwtest::SaveDocument(c, write_photoshop_file, true, false, raw), 0);
    const std::vector<uint8_t> f = Slurp(path_);
    const Parsed p = Parse(f);
    ASSERT_TRUE(p.sound);
    EXPECT_EQ(p.channels, 3);
    EXPECT_EQ(p.section_length, 0u);
    EXPECT_EQ(p.composite_compression, raw ? 0 : 1);
    EXPECT_EQ(p.resources.count(1006), 0u);
    canvas* back = ReadBack();
    ASSERT_NE(back, nullptr) << psd_last_failure();
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 9; ++x)
        ASSERT_EQ(PixelAt(back, x, y) & 0xFFFFFF, PixelAt(c, x, y) & 0xFFFFFF) << x << "," << y;
    release_picture(back);
  }
  release_picture(c);
}

TEST_F(PsdWriter, ResolutionByUnit) {
  struct Case {
    int16_t unit;
    uint32_t value;
  };
  canvas* c = NewDoc(5, 5);
  c->resolution = 300.0f;
  for (const Case k : {Case{2, 7740472u}, Case{1, 19660800u}}) {
    c->resolution_settings[3] = k.unit;
    ASSERT_EQ(bwtest::SaveDocument(c, write_photoshop_file, false, false, false), 0);
    const Parsed p = Parse(Slurp(path_));
    const std::vector<uint8_t>& r = p.resources.at(1005);
    ASSERT_EQ(r.size(), 16u);
    EXPECT_EQ(LoadBE32(&r[0]), k.value);
    EXPECT_EQ(LoadBE32(&r[8]), k.value);
    for (size_t at : {4, 6, 12, 14}) EXPECT_EQ(LoadBE16(&r[at]), k.unit);
  }
  release_picture(c);
}

TEST_F(PsdWriter, OneLayerRecordsNamesAndPixels) {
  canvas* c = NewDoc(8, 10);
  const std::string long_name(40, 'n');
  layer* l = AddLayer(c, c, QDRect{2, 3, 6, 8}, 0x00FF0000u, long_name.c_str());
  l->layer_opacity = 0xFFFF;
  for (const bool raw : {false, true}) {
    for (const bool hidden : {false, true}) {
      SCOPED_TRACE(testing::Message() << raw << hidden);
      if (hidden)
        l->flags |= kFloaterHidden;
      else
        l->flags &= ~kFloaterHidden;
      ASSERT_EQ(bwtest::SaveDocument(c, write_photoshop_file, false, false, raw), 0);
      const Parsed p = Parse(Slurp(path_));
      ASSERT_TRUE(p.sound);
      ASSERT_EQ(p.records.size(), 2u);
      const Record& bg = p.records[0];
      const Record& r = p.records[1];
      EXPECT_EQ(Lyid(bg), 1u);
      EXPECT_EQ(Lyid(r), 2u);
      EXPECT_EQ(bg.flags, 0x29);
      EXPECT_EQ(r.flags, hidden ? 0x2A : 0x28);
      EXPECT_EQ(r.opacity, 255);
      EXPECT_EQ(r.key, "norm");
      EXPECT_EQ(bg.blocks.at("lnsr"), (std::vector<uint8_t>{'b', 'g', 'n', 'd'}));
      EXPECT_EQ(r.short_name, std::string(31, 'n'));
      EXPECT_EQ(LoadBE32(r.blocks.at("luni").data()), 32u);
      EXPECT_EQ(r.block_order, (std::vector<std::string>{"luni", "lnsr", "lyid", "clbl", "infx",
                                                         "knko", "lspf", "lclr", "fxrp"}));
      EXPECT_EQ((std::vector<int32_t>{r.top, r.left, r.bottom, r.right}),
                (std::vector<int32_t>{2, 3, 6, 8}));
      ASSERT_EQ(r.channels.size(), 4u);
      EXPECT_EQ(r.channels[3].id, -1);
      for (const Channel& ch : r.channels) {
        EXPECT_EQ(LoadBE16(ch.data.data()), raw ? 0 : 1);
        const std::vector<uint8_t> rows = ChannelRows(ch, 5, 4);
        const uint8_t want = ch.id == 0 || ch.id == -1 ? 255 : 0;
        for (uint8_t b : rows) ASSERT_EQ(b, want) << ch.id;
      }
      canvas* back = ReadBack();
      ASSERT_NE(back, nullptr) << psd_last_failure();
      const std::vector<cruiser*> layers = Children(back);
      ASSERT_EQ(layers.size(), 1u);
      auto* bl = dynamic_cast<layer*>(layers[0]);
      ASSERT_NE(bl, nullptr);
      EXPECT_EQ(Utf8(bl->name), std::string(32, 'n'));
      EXPECT_EQ(floater_hidden(bl), hidden);
      EXPECT_EQ(bl->layer_opacity, 0xFFFF);
      EXPECT_EQ(PixelAt(bl, 3, 2), 0x00FF0000u);
      // The background is the canvas's own pixels, under the layer too.
      for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 10; ++x)
          ASSERT_EQ(PixelAt(back, x, y) & 0xFFFFFF, PixelAt(c, x, y) & 0xFFFFFF) << x << "," << y;
      release_picture(back);
    }
  }
  release_picture(c);
}

TEST_F(PsdWriter, GroupsBecomeSectionsAndInnerGroupsAreFlattened) {
  canvas* c = NewDoc(8, 8);
  cruiser_group* g = AddGroup(c, "Group");
  g->expanded = 1;
  AddLayer(c, g, QDRect{0, 0, 2, 2}, 0x000000FFu, "a");
  cruiser_group* inner = AddGroup(g, "Inner");
  AddLayer(c, inner, QDRect{1, 1, 3, 3}, 0x0000FF00u, "b");
  AddLayer(c, c, QDRect{4, 4, 6, 6}, 0x00FF0000u, "top");
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden);
    if (hidden) g->flags |= kFloaterHidden;
    ASSERT_EQ(bwtest::SaveDocument(c, write_photoshop_file, false, false, false), 0);
    const Parsed p = Parse(Slurp(path_));
    ASSERT_TRUE(p.sound);
    // background, divider, a, b, folder, top
    ASSERT_EQ(p.records.size(), 6u);
    const Record& divider = p.records[1];
    const Record& folder = p.records[4];
    EXPECT_EQ(divider.blocks.at("lsct"), (std::vector<uint8_t>{0, 0, 0, 3}));
    EXPECT_EQ(folder.blocks.at("lsct"),
              (std::vector<uint8_t>{0, 0, 0, 1, '8', 'B', 'I', 'M', 'p', 'a', 's', 's'}));
    EXPECT_EQ(Lyid(divider), Lyid(folder) + 1);
    EXPECT_EQ(folder.short_name, "Group");
    EXPECT_EQ(divider.flags, hidden ? 0x3A : 0x38);
    EXPECT_EQ(folder.flags, hidden ? 0x3A : 0x38);
    for (const Channel& ch : folder.channels) EXPECT_EQ(ch.length, 2u);
    EXPECT_EQ(p.records[2].short_name, "a");
    EXPECT_EQ(p.records[3].short_name, "b");
    EXPECT_EQ(p.records[5].short_name, "top");
    std::vector<uint32_t> ids;
    for (const Record& r : p.records) ids.push_back(Lyid(r));
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 3, 4, 5, 2, 6}));
  }
  bwtest::UseFeatureRule([](const char* key) { return std::string(key) == "ft_PhotoShop_Group"; });
  canvas* back = ReadBack();
  ASSERT_NE(back, nullptr) << psd_last_failure();
  const std::vector<cruiser*> top = Children(back);
  ASSERT_EQ(top.size(), 2u);
  auto* bg = dynamic_cast<cruiser_group*>(top[0]);
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(Utf8(bg->name), "Group");
  EXPECT_TRUE(floater_hidden(bg));
  EXPECT_EQ(bg->expanded, 1);
  EXPECT_EQ(Children(bg).size(), 2u);
  EXPECT_EQ(Utf8(top[1]->name), "top");
  release_picture(back);
  release_picture(c);
}

TEST_F(PsdWriter, ShapesAndFloatingItemsAreWrittenAsTheirPixels) {
  canvas* c = NewDoc(8, 8);
  auto* s = new shape();
  s->kind = kFloaterShape;
  s->name = TVXStringUTF8("shape");
  s->flags |= kFloaterShapeFilled;  // the stroke is not drawn
  cruiser_group scratch;
  s->fill_raster = AddLayer(c, &scratch, QDRect{1, 1, 4, 4}, 0x0000FF00u, "fill");
  s->stroke_raster = AddLayer(c, &scratch, QDRect{0, 0, 5, 5}, 0x00FF0000u, "stroke");
  unlink_floater(s->fill_raster);
  unlink_floater(s->stroke_raster);
  append_child(c, s);
  layer* base = AddLayer(c, c, QDRect{0, 0, 3, 3}, 0x000000FFu, "base");
  AddLayer(c, base, QDRect{1, 1, 2, 2}, 0x00FFFFFFu, "floating");
  ASSERT_EQ(bwtest::SaveDocument(c, write_photoshop_file, false, false, false), 0);
  const Parsed p = Parse(Slurp(path_));
  ASSERT_TRUE(p.sound);
  std::vector<std::string> names;
  for (const Record& r : p.records) names.push_back(r.short_name);
  EXPECT_EQ(names, (std::vector<std::string>{"Background", "shape", "base", "floating"}));
  EXPECT_EQ((std::vector<int32_t>{p.records[1].top, p.records[1].left}),
            (std::vector<int32_t>{1, 1}));
  // The document keeps its structure.
  EXPECT_EQ(Children(base).size(), 1u);
  EXPECT_EQ(Children(c).size(), 2u);
  release_picture(c);
}

TEST_F(PsdWriter, LayerMasksTravelAsTheFifthChannel) {
  canvas* c = NewDoc(8, 8);
  layer* l = AddLayer(c, c, QDRect{2, 2, 6, 6}, 0x00FF0000u, "masked");
  ASSERT_TRUE(create_layer_mask(l, QDRect{2, 2, 6, 6}, QDRect{0, 0, 8, 8}, 255));
  LayerMask* m = l->mask_entry;
  std::vector<uint8_t> values(size_t(m->width));
  for (size_t i = 0; i < values.size(); ++i) values[i] = uint8_t(i * 30);
  for (int16_t y = 0; y < m->height; ++y)
    ASSERT_TRUE(write_channel_bytes(m, y, 0, m->width, values.data()));
  for (const bool raw : {false, true}) {
    SCOPED_TRACE(raw);
    ASSERT_EQ(bwtest::SaveDocument(c, write_photoshop_file, false, false, raw), 0);
    const Parsed p = Parse(Slurp(path_));
    ASSERT_TRUE(p.sound);
    ASSERT_EQ(p.records.size(), 2u);
    ASSERT_EQ(p.records[1].channels.size(), 5u);
    EXPECT_EQ(p.records[1].channels[4].id, -2);
    canvas* back = ReadBack();
    ASSERT_NE(back, nullptr) << psd_last_failure();
    auto* bl = dynamic_cast<layer*>(Children(back).at(0));
    ASSERT_NE(bl, nullptr);
    ASSERT_NE(bl->mask_entry, nullptr);
    const QDRect theirs = channel_origin(bl->mask_entry), ours = channel_origin(m);
    ASSERT_EQ(bl->mask_entry->width, m->width);
    ASSERT_EQ(bl->mask_entry->height, m->height);
    EXPECT_EQ((std::vector<int16_t>{theirs.top, theirs.left}),
              (std::vector<int16_t>{ours.top, ours.left}));
    std::vector<uint8_t> got(values.size());
    ASSERT_TRUE(read_channel_bytes(bl->mask_entry, 1, 0, m->width, got.data()));
    EXPECT_EQ(got, values);
    release_picture(back);
  }
  release_picture(c);
}

TEST_F(PsdWriter, MaskChannelsBecomeAlphaChannelsWithTheirResources) {
  canvas* c = NewDoc(5, 6);
  mask_channel* a = add_mask_channel(c, c, TVXStringUTF8("Half"));
  mask_channel* b = add_mask_channel(c, c, TVXStringUTF8("Full"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  a->opacity = 32768;
  b->opacity = 65535;
  a->colour = 0x00FF8000u;
  const uint8_t values[6] = {0, 10, 128, 250, 255, 7};
  for (int16_t y = 0; y < 5; ++y) ASSERT_TRUE(write_channel_bytes(a, y, 0, 6, values));
  ASSERT_EQ(bwtest::SaveDocument(c, write_photoshop_file, true, false, false), 0);
  const Parsed p = Parse(Slurp(path_));
  ASSERT_TRUE(p.sound);
  EXPECT_EQ(p.channels, 5);
  const std::vector<uint8_t>& display = p.resources.at(1007);
  ASSERT_EQ(display.size(), 28u);
  EXPECT_EQ(LoadBE16(&display[2]), 0xFFFF);
  EXPECT_EQ(LoadBE16(&display[4]), 0x80 * 257);
  EXPECT_EQ(LoadBE16(&display[10]), 50);
  EXPECT_EQ(LoadBE16(&display[14 + 10]), 100);
  EXPECT_EQ(p.resources.at(1006),
            (std::vector<uint8_t>{4, 'H', 'a', 'l', 'f', 4, 'F', 'u', 'l', 'l'}));
  canvas* back = ReadBack();
  ASSERT_NE(back, nullptr) << psd_last_failure();
  ASSERT_EQ(mask_channel_count(back), 2);
  mask_channel* m = mask_channel_of(back->channels.next);
  EXPECT_EQ(Utf8(m->name), "Half");
  uint8_t got[6] = {};
  ASSERT_TRUE(read_channel_bytes(m, 3, 0, 6, got));
  EXPECT_EQ(std::vector<uint8_t>(got, got + 6), std::vector<uint8_t>(values, values + 6));
  release_picture(back);
  // Without the alpha option the channels stay out.
  ASSERT_EQ(bwtest::SaveDocument(c, write_photoshop_file, false, false, false), 0);
  EXPECT_EQ(Parse(Slurp(path_)).channels, 3);
  release_picture(c);
}

TEST_F(PsdWriter, GuidesAreWrittenVerticalFirst) {
  canvas* c = NewDoc(20, 20);
  ASSERT_NE(add_guide(c, 5 << 16, false), nullptr);
  ASSERT_NE(add_guide(c, 7 << 16, true), nullptr);
  ASSERT_EQ(bwtest::SaveDocument(c, write_photoshop_file, false, false, false), 0);
  const Parsed p = Parse(Slurp(path_));
  const std::vector<uint8_t>& g = p.resources.at(1032);
  ASSERT_EQ(g.size(), 16u + 10);
  EXPECT_EQ(LoadBE32(&g[12]), 2u);
  EXPECT_EQ(LoadBE32(&g[16]), 7u * 32);
  EXPECT_EQ(g[20], 0);
  EXPECT_EQ(LoadBE32(&g[21]), 5u * 32);
  EXPECT_EQ(g[25], 1);
  release_picture(c);
}

// What a file holds comes back the same from a save and an open, and from
// a second one: layers and layer masks reaching past the canvas (whose rows
// are wider than the canvas's), guides either side of its edges, a
// resolution in centimetres.
TEST_F(PsdWriter, ASaveAndAnOpenKeepWhatTheDocumentHeld) {
  canvas* c = NewDoc(5, 5);
  layer* l = AddLayer(c, c, QDRect{-2, -3, 4, 4}, 0x0000FF00u, "wide");
  ASSERT_TRUE(create_layer_mask(l, QDRect{-2, -3, 4, 4}, QDRect{0, 0, 5, 5}, 200));
  ASSERT_GT(l->mask_entry->width, 5);
  std::vector<uint8_t> values(size_t(l->mask_entry->width));
  for (size_t i = 0; i < values.size(); ++i) values[i] = uint8_t(10 + i * 20);
  for (int16_t y = 0; y < l->mask_entry->height; ++y)
    ASSERT_TRUE(write_channel_bytes(l->mask_entry, y, 0, l->mask_entry->width, values.data()));
  for (const int32_t position : {-3 << 16, -1 << 16, 0, 2 << 16})
    ASSERT_NE(add_guide(c, position, position < 0), nullptr);
  const auto guides = [](canvas* d) {
    std::vector<int32_t> out;
    for (const bool vertical : {true, false}) {
      ListLinks* head = guide_list(d->guides, vertical);
      for (ListLinks* g = head->next; g != head; g = g->next) out.push_back(guide_of(g)->position);
    }
    return out;
  };
  const std::vector<int32_t> placed = guides(c);
  for (const bool raw : {false, true}) {
    // 16.16 pixels a centimetre are finer than a float at a high resolution
    // (which comes back as it was) and coarser at a low one (which comes back
    // to the file's step, and stays there).
    for (const auto& [resolution, exact] :
         {std::pair{300.0f, false}, std::pair{63191.29296875f, true}, std::pair{0.3f, false}}) {
      SCOPED_TRACE(resolution);
      c->resolution = resolution;
      c->resolution_settings[3] = 2;
      ASSERT_EQ(bwtest::SaveDocument(c, write_photoshop_file, false, false, raw), 0);
      canvas* once = ReadBack();
      ASSERT_NE(once, nullptr) << psd_last_failure();
      ASSERT_EQ(bwtest::SaveDocument(once, write_photoshop_file, false, false, raw), 0);
      canvas* twice = ReadBack();
      ASSERT_NE(twice, nullptr) << psd_last_failure();
      EXPECT_EQ(once->resolution, twice->resolution);
      if (exact) {
        EXPECT_EQ(once->resolution, resolution);
      } else {
        EXPECT_NEAR(once->resolution, resolution, 0.0001);
      }
      for (canvas* d : {once, twice}) {
        EXPECT_EQ(guides(d), placed);
        auto* back = dynamic_cast<layer*>(Children(d).at(0));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ((std::vector<int16_t>{back->bounds.top, back->bounds.left, back->bounds.bottom,
                                        back->bounds.right}),
                  (std::vector<int16_t>{-2, -3, 4, 4}));
        EXPECT_EQ(PixelAt(back, -3, -2) & 0xFFFFFFu, 0x00FF00u);
        EXPECT_EQ(PixelAt(back, 3, 3) & 0xFFFFFFu, 0x00FF00u);
        ASSERT_NE(back->mask_entry, nullptr);
        ASSERT_EQ(back->mask_entry->width, l->mask_entry->width);
        std::vector<uint8_t> got(values.size());
        ASSERT_TRUE(
            read_channel_bytes(back->mask_entry, 1, 0, back->mask_entry->width, got.data()));
        EXPECT_EQ(got, values);
      }
      release_picture(once);
      release_picture(twice);
    }
  }
  release_picture(c);
  // The seed whose layer spans x -3..4 over a canvas 5 wide.
  std::vector<uint8_t> seed =
      Slurp((bwtest::SourceDir() / "fuzz/corpus/psd/raw_layers.psd").string());
  TVXstrstream s(reinterpret_cast<char*>(seed.data()), int32_t(seed.size()), TVXiostream::kRead);
  canvas* opened = bwtest::ShownOnFailure(
      read_photoshop_file(s, path_.c_str(), false, false, false, false, false));
  ASSERT_NE(opened, nullptr) << psd_last_failure();
  ASSERT_EQ(bwtest::SaveDocument(opened, write_photoshop_file, false, false, false), 0);
  canvas* back = ReadBack();
  ASSERT_NE(back, nullptr) << psd_last_failure();
  EXPECT_EQ(Children(back).at(0)->bounds.left, Children(opened).at(0)->bounds.left);
  EXPECT_EQ(Children(back).at(0)->bounds.right, Children(opened).at(0)->bounds.right);
  release_picture(back);
  release_picture(opened);
}

// The writer asks nothing: whether a selection that does not travel in the
// file may be left behind is the save command's question, asked before the
// save starts (app/fileio/DocumentFiles.h).
TEST_F(PsdWriter, ASelectionWithoutAPathIsWrittenWithoutAQuestion) {
  canvas* c = NewDoc(5, 5);
  c->selection_active = 1;
  std::ofstream(path_, std::ios::trunc) << "previous";
  bwtest::AppAlerts alerts;
  EXPECT_EQ(bwtest::SaveDocument(c, write_photoshop_file, false, false, false), 0);
  EXPECT_TRUE(alerts.runs.empty());
  EXPECT_TRUE(alerts.messages.empty());
  EXPECT_TRUE(Parse(Slurp(path_)).sound);
  release_picture(c);
}

// Stopped at its progress, a save keeps the previous file, shows nothing,
// answers the cancel (which the save path does not report as a failure) and
// leaves the document as it was.
TEST_F(PsdWriter, ACancelAtTheProgressKeepsThePreviousFile) {
  canvas* c = NewDoc(40, 30);
  AddLayer(c, c, QDRect{2, 3, 20, 25}, 0x00112233u, "layer");
  MarkDocumentChanged(c, true);
  std::ofstream(path_, std::ios::trunc) << "previous";
  const auto before = std::filesystem::directory_iterator(folder_);
  const auto entries = std::distance(before, {});
  bwtest::AppAlerts alerts;
  {
    bwtest::ProgressWatch watch;
    int checks = 0;
    watch.cancel = [&checks] { return ++checks == 20; };
    EXPECT_EQ(bwtest::SaveDocument(c, write_photoshop_file, false, false, false), 3);
    EXPECT_EQ(checks, 20);
  }
  EXPECT_TRUE(alerts.messages.empty());
  EXPECT_TRUE(alerts.runs.empty());
  std::ifstream in(path_);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "previous");
  // No temporary is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), entries);
  EXPECT_TRUE(DocumentIsChanged(c));
  EXPECT_EQ(progress_depth(), 0);
  {
    bwtest::ProgressWatch watch;
    watch.cancel = [] { return true; };
    MemoryOutputTarget out;
    const Status saved = save_with_format(psd_image_format(), *c, out, FormatSaveOptions{});
    EXPECT_EQ(saved.code, kVXErrUserCancelled);
  }
  // Without a cancel the same document saves.
  EXPECT_EQ(bwtest::SaveDocument(c, write_photoshop_file, false, false, false), 0);
  EXPECT_TRUE(Parse(Slurp(path_)).sound);
  release_picture(c);
}

TEST_F(PsdWriter, AFullDiskKeepsThePreviousFile) {
  // Noise, so that PackBits cannot shrink it below the limit.
  canvas* c = NewDoc(300, 300);
  std::vector<uint32_t> row(300);
  uint32_t seed = 1;
  for (int32_t y = 0; y < 300; ++y) {
    for (uint32_t& px : row) px = 0xFF000000u | ((seed = seed * 1664525u + 1013904223u) >> 8);
    WritePictureRow(colour_plane_of(c), y, 0, 300, row.data());
  }
  std::ofstream(path_, std::ios::trunc) << "previous";
  bwtest::AppAlerts alerts;
  int16_t result = 0;
  {
    const bwtest::FileSizeLimit limit(100000);
    result = bwtest::SaveDocument(c, write_photoshop_file, false, false, false);
  }
  EXPECT_EQ(result, 1);
  EXPECT_EQ(alerts.messages, std::vector<int16_t>{kAlertWriteFailed});
  std::ifstream in(path_);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "previous");
  release_picture(c);
}

std::string Capture(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// An independent reader (ImageMagick, skipped when missing) takes the
// composite and every layer record of a written file.
TEST_F(PsdWriter, AnOutsideReaderAgrees) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
  canvas* c = NewDoc(6, 9);
  AddLayer(c, c, QDRect{1, 2, 4, 7}, 0x00204060u, "one");
  cruiser_group* g = AddGroup(c, "Group");
  AddLayer(c, g, QDRect{0, 0, 2, 2}, 0x00FF0000u, "two");
  std::string ours;
  reset_composite_cache();
  for (int16_t y = 0; y < 6; ++y) {
    uint32_t row[9];
    composite_layer_row(c, y, 0, 9, row, false, false, false);
    for (uint32_t v : row) ours += {char(v >> 16), char(v >> 8), char(v)};
  }
  for (const bool raw : {false, true}) {
    SCOPED_TRACE(raw);
    ASSERT_EQ(bwtest::SaveDocument(c, write_photoshop_file, false, false, raw), 0);
    EXPECT_EQ(Capture("convert '" + path_ + "[0]' -depth 8 rgb:- 2>/dev/null"), ours);
    const std::string frames = Capture("identify '" + path_ + "' 2>&1");
    EXPECT_EQ(frames.find("rror"), std::string::npos) << frames;
    EXPECT_GE(std::count(frames.begin(), frames.end(), '\n'), 4) << frames;
  }
  release_picture(c);
}

TEST(PsdUnicodeName, CutsAt32UnitsAndRefusesEmpty) {
  std::vector<uint16_t> units;
  EXPECT_FALSE(psd_unicode_name(TVXStringUTF8(""), &units));
  EXPECT_TRUE(units.empty());
  TVXStringUTF8 accented;
  accented.AssignUTF8("\xC3\xA9t\xC3\xA9");
  EXPECT_TRUE(psd_unicode_name(accented, &units));
  EXPECT_EQ(units, (std::vector<uint16_t>{0xE9, 't', 0xE9}));
  EXPECT_TRUE(psd_unicode_name(TVXStringUTF8(std::string(40, 'x').c_str()), &units));
  EXPECT_EQ(units.size(), 32u);
}

}  // namespace psd_writer_test
