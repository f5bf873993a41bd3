// Place Elements: the placement on spheres, the view's depth order and the
// dab factors, the record and its hex text, and replays through the
// engine's dab plotting that paint the recorded elements far to near and
// record themselves once.
#include "app/effects/image/PlaceElements.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "BrushEngine/brushengine_wiring.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/RowProcs.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/host/PenTypes.h"
#include "BrushEngine/merge/MergeProcs.h"
#include "BrushEngine/pen_fixture.h"
#include "app/document/document_wiring.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/tools/tool_fixture.h"
#include "platform/os/clock.h"
#include "platform/os/endian.h"
#include "platform/os/extended_number.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/progress_watch.h"
#include "support/script_text_bytes.h"

namespace place_elements_test {
namespace {

namespace bp = bw::platform;
namespace sc = bw::scriptcore;
using fximage::PlacedDabFactors;
using fximage::SphereElement;

std::vector<uint8_t> Record(const std::vector<SphereElement>& list, double ambient) {
  std::vector<uint8_t> r(62, 0);
  const std::vector<uint8_t> data = fximage::pack_sphere_elements(list);
  bp::StoreBE16(r.data(), 261);
  bp::StoreBE32(r.data() + 4, uint32_t(62 + data.size()));
  bp::StoreBE16(r.data() + 8, 100);
  bp::StoreBE16(r.data() + 10, 4);
  bp::StoreBE16(r.data() + 12, 1);
  bp::double_to_extended(1.0, r.data() + 14);
  bp::double_to_extended(2.5, r.data() + 26);
  bp::double_to_extended(ambient, r.data() + 38);
  bp::StoreBE16(r.data() + 50, 3);
  bp::StoreBE16(r.data() + 52, 1);
  bp::StoreBE16(r.data() + 54, 2);
  bp::StoreBE16(r.data() + 56, 1);
  bp::StoreBE32(r.data() + 58, uint32_t(data.size()));
  r.insert(r.end(), data.begin(), data.end());
  return r;
}

std::vector<SphereElement> FourElements() {
  return {{10, 20, 0.5f, 0, 0, 1.0f},
          {30, 40, -0.7f, 0, 0, -1.0f},
          {5, 6, 0.9f, 1.0f, 0, 0},
          {50, 60, -0.1f, 0, 1.0f, 0}};
}

TEST(PlaceElementsGeometry, FourPointsWithoutIterationsStayAtTheirRandomPositions) {
  fximage::reset_place_elements_for_tests();
  fximage::PlaceElementsSettings& s = fximage::place_elements_settings();
  s.npoints = 4;
  s.nlevels = 1;
  s.niterations = 0;
  bp::SetVirtualTickCount(77);
  const fximage::PlacementView view =
      fximage::setup_placement_view({3, 4, 2}, {0, 0, 0}, {0, 0, 1}, 2.5, 0, 0, 200, 100);
  ASSERT_TRUE(view.valid);
  std::vector<SphereElement> placed;
  ASSERT_TRUE(fximage::place_sphere_elements(view, &placed));
  const std::vector<float> seeded = fximage::random_sphere_points(4);
  ASSERT_EQ(placed.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(placed[i].nx, seeded[3 * i]);
    EXPECT_EQ(placed[i].ny, seeded[3 * i + 1]);
    EXPECT_EQ(placed[i].nz, seeded[3 * i + 2]);
    const fximage::Vec3 p =
        fximage::project_point(view, {placed[i].nx, placed[i].ny, placed[i].nz});
    EXPECT_EQ(placed[i].column, int16_t(std::trunc(p.x + 0.5)));
    EXPECT_FLOAT_EQ(placed[i].depth, float(p.z));
  }
  // The repulsion spreads them: with iterations they move, and stay unit.
  s.niterations = 20;
  std::vector<SphereElement> relaxed;
  ASSERT_TRUE(fximage::place_sphere_elements(view, &relaxed));
  EXPECT_NE(relaxed[0].nx, placed[0].nx);
  for (const SphereElement& e : relaxed)
    EXPECT_NEAR(e.nx * e.nx + e.ny * e.ny + e.nz * e.nz, 1.0, 1e-5);
  bp::ClearVirtualTickCount();
  fximage::reset_place_elements_for_tests();
}

TEST(PlaceElementsGeometry, TheEyeSeesTheFarSideDeeperAndCullingDropsInteriorChildren) {
  const fximage::PlacementView view =
      fximage::setup_placement_view({3, 4, 2}, {0, 0, 0}, {0, 0, 1}, 2.0, 0, 0, 100, 100);
  const fximage::Vec3 near = fximage::project_point(view, {0.6, 0.8, 0.4});
  const fximage::Vec3 far = fximage::project_point(view, {-0.6, -0.8, -0.4});
  EXPECT_LT(near.z, far.z);
  EXPECT_NEAR(fximage::project_point(view, {0, 0, 0}).x, 50.0, 1e-9);
  // A window size of 0 (allowed in a script) gives no finite scale; the
  // elements are held to the int16 range instead of an undefined cast.
  const fximage::PlacementView flat =
      fximage::setup_placement_view({3, 4, 2}, {0, 0, 0}, {0, 0, 1}, 0.0, 0, 0, 100, 100);
  fximage::reset_place_elements_for_tests();
  fximage::PlaceElementsSettings& s = fximage::place_elements_settings();
  s.npoints = 6;
  s.nlevels = 1;
  s.niterations = 0;
  std::vector<SphereElement> placed;
  ASSERT_TRUE(fximage::place_sphere_elements(flat, &placed));
  for (const SphereElement& e : placed)
    EXPECT_TRUE(e.column == 32767 || e.column == -32768 || e.column == 50);
  // Two levels: culling keeps only the children outside the parent sphere.
  s.npoints = 20;
  s.nlevels = 2;
  s.niterations = 10;
  s.cull_interiors = 0;
  bp::SetVirtualTickCount(5);
  ASSERT_TRUE(fximage::place_sphere_elements(view, &placed));
  EXPECT_EQ(placed.size(), 400u);
  s.cull_interiors = 1;
  ASSERT_TRUE(fximage::place_sphere_elements(view, &placed));
  EXPECT_GT(placed.size(), 0u);
  EXPECT_LT(placed.size(), 400u);
  bp::ClearVirtualTickCount();
  // npoints^nlevels from a script reaches 10^9: counted in 64 bits.
  s.npoints = 1000;
  s.nlevels = 3;
  EXPECT_EQ(fximage::place_elements_bound(s), 1000000000);
  fximage::reset_place_elements_for_tests();
}

TEST(PlaceElementsGeometry, TheRepulsionIsTheSameAtAnyThreadCount) {
  bp::SetVirtualTickCount(99);
  std::vector<float> one = fximage::random_sphere_points(300);
  std::vector<float> four = one;
  const int kept = omp_get_max_threads();
  omp_set_num_threads(1);
  for (int i = 0; i < 3; ++i) fximage::relax_sphere_points(300, one.data(), 3);
  omp_set_num_threads(4);
  for (int i = 0; i < 3; ++i) fximage::relax_sphere_points(300, four.data(), 3);
  omp_set_num_threads(kept);
  EXPECT_EQ(std::memcmp(one.data(), four.data(), one.size() * sizeof(float)), 0);
  bp::ClearVirtualTickCount();
}

TEST(PlaceElementsFactors, DepthGivesTheSizeAndShadingTheOpacity) {
  std::vector<SphereElement> list = FourElements();
  fximage::sort_sphere_elements(&list);
  for (size_t i = 1; i < list.size(); ++i) EXPECT_GE(list[i - 1].depth, list[i].depth);
  std::vector<PlacedDabFactors> f = fximage::placed_dab_factors(list, 0.0f);
  EXPECT_EQ(f.front().size, 0);
  EXPECT_EQ(f.back().size, 65536);
  // Ambient 0: a normal facing away (z < 0) gets no opacity, z = 1 all.
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].nz < 0) {
      EXPECT_EQ(f[i].opacity, 0);
    }
    if (list[i].nz == 1.0f) {
      EXPECT_EQ(f[i].opacity, 65536);
    }
  }
  f = fximage::placed_dab_factors(list, 1.0f);
  for (const PlacedDabFactors& d : f) EXPECT_EQ(d.opacity, 65536);
  // One element has no depth range: it is painted at full size, not NaN.
  f = fximage::placed_dab_factors({SphereElement{1, 2, 0.3f, 0, 0, 1}}, 0.7f);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].size, 65536);
  EXPECT_EQ(f[0].x, 2 << 16);
  EXPECT_EQ(f[0].y, 1 << 16);
}

class PlaceElementsRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsimage_services();
    ASSERT_TRUE(InitScriptEngine());
  }
  void TearDown() override { reset_effectsimage_for_tests(); }
};

TEST_F(PlaceElementsRecord, TheListPrintsAsHexLinesAndReadsBack) {
  struct Case {
    size_t elements;
    std::vector<size_t> digits;
  };
  for (const Case& c : {Case{0, {}}, Case{1, {40}}, Case{4, {128, 32}}}) {
    std::vector<SphereElement> list = FourElements();
    list.resize(c.elements);
    const std::vector<uint8_t> record = Record(list, 0.7);
    const std::string text = bwtest::ExportScriptText(record);
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\n', at);
      lines.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    ASSERT_EQ(lines.size(), 1 + c.digits.size()) << text;
    EXPECT_EQ(lines[0].rfind("place_elements niterations 100 npoints 4 nlevels 1 ", 0), 0u);
    EXPECT_NE(lines[0].find("ambient_amt  0.70000 dot_power 3"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("size " + std::to_string(20 * c.elements)), std::string::npos);
    for (size_t i = 0; i < c.digits.size(); ++i) {
      EXPECT_EQ(lines[i + 1].substr(0, 12), "  hex_data  ");
      EXPECT_EQ(lines[i + 1].size() - 12, c.digits[i]);
    }
    bool ok = false;
    EXPECT_EQ(bwtest::ImportScriptText(text, &ok), record);
    EXPECT_TRUE(ok);
  }
  // A size of no whole elements, a missing hex line and a bad hex pair.
  const std::string head =
      "place_elements niterations 1 npoints 4 nlevels 1 radius_fraction 1 win_oversizing 2.5 "
      "ambient_amt 0.7 dot_power 3 display_iterations 1 delay_time 2 cull_interiors 1 ";
  for (const std::string& text :
       {head + "size 10\n  hex_data  00000000000000000000\n", head + "size 20\n",
        head + "size 20\n  hex_data  000000000000000000000000000000000000000G\n"}) {
    bool ok = true;
    bwtest::ImportScriptText(text, &ok);
    EXPECT_FALSE(ok) << text;
  }
}

constexpr EnginePixel kRed = 0x00FF0000;

void PaintCovered(merge_run* run, dab_state* state) {
  auto* pixels = reinterpret_cast<uint32_t*>(run->destination);
  for (int i = 0; i < run->count; ++i)
    if (run->coverage[i] != 0)
      pixels[i] = (pixels[i] & 0xFF000000u) | (state->dab_colour & 0xFFFFFFu);
}

// A 120 x 80 white document and a round red pen through the engine, with a
// recording session.
class PlaceElementsReplay : public tooltest::ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    install_document_services();
    install_brushengine_services();
    install_tools_services();
    install_effectsclassic_services();
    install_effectsimage_services();
    ASSERT_TRUE(InitScriptEngine());
    engine_host_variables& h = engine_host_store();
    brush_variant& v = h.variant;
    v.pen_type = kPenOpacity;
    v.opacity = v.grain = v.max_grain = v.resat = v.thinness = 1.0f;
    v.radius = 3.0f;
    v.min_radius_fraction = 1.0f;
    h.current_colour = kRed;
    h.dab.dab_colour = kRed;
    h.dab.z_drawing_mask = 1;
    h.dab_proc = stamp_dab_on_layer;
    h.stroke_plane_flag = 1;
    pens_.InstallIn(h);
    ASSERT_TRUE(alloc_dab_thread_state());
    engine_state().row_proc = row_proc_plain;
    engine_state().merge_proc = PaintCovered;
    document_ = Document(120, 80);
    ASSERT_NE(document_, nullptr);
    stream_ = create_record_stream(StreamMedium::kMemory);
    ASSERT_NE(stream_, nullptr);
    stream_->flags |= kStreamWriting | kStreamRecording;
    fximage::record_placed_element_dabs(&dabs_);
  }
  void TearDown() override {
    close_record_stream(stream_);
    delete stream_;
    reset_effectsimage_for_tests();
    reset_dab_stamp_for_tests();
    reset_brushengine_for_tests();
    ToolFixture::TearDown();
  }
  std::vector<uint8_t> Recorded() const {
    return std::vector<uint8_t>(stream_->block.begin(),
                                stream_->block.begin() + stream_->write_position);
  }
  static bool Play(const std::vector<uint8_t>& r) {
    const sc::ScriptCommandDecl* decl = sc::script_command_decl_of_type(261);
    return decl != nullptr && decl->entries.play != nullptr &&
           decl->entries.play(r.data(), r.size(), sc::ScriptPlayback{});
  }
  int RedPixels() const {
    int n = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 120; ++x)
        n += (GetPicturePixel(colour_plane_of(document_), int16_t(y), int16_t(x)) & 0xFFFFFFu) ==
             kRed;
    return n;
  }

  enginetest::OneRoundPenTable pens_;
  canvas* document_ = nullptr;
  record_stream* stream_ = nullptr;
  std::vector<PlacedDabFactors> dabs_;
};

TEST_F(PlaceElementsReplay, PaintsFarToNearAndRecordsTheSameListOnce) {
  std::vector<SphereElement> list = FourElements();
  fximage::sort_sphere_elements(&list);
  const std::vector<uint8_t> played = Record(list, 1.0);
  const Status direct = fximage::run_place_elements(true, list);
  ASSERT_TRUE(direct.ok()) << direct.message << " " << std::hex << direct.code;
  stream_->write_position = 0;
  dabs_.clear();
  ASSERT_TRUE(Play(played));
  EXPECT_TRUE(record().alerts.empty());
  EXPECT_GT(RedPixels(), 0);
  ASSERT_EQ(dabs_.size(), 4u);
  EXPECT_EQ(dabs_.front().size, 0);
  EXPECT_EQ(dabs_.back().size, 65536);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(dabs_[i].x, int32_t(list[i].column) << 16);
    EXPECT_EQ(dabs_[i].y, int32_t(list[i].row) << 16);
    EXPECT_EQ(dabs_[i].opacity, 65536);
  }
  EXPECT_EQ(Recorded(), played);
  // Played again from its own record: the same dabs in the same order.
  const std::vector<PlacedDabFactors> first = dabs_;
  dabs_.clear();
  stream_->write_position = 0;
  ASSERT_TRUE(Play(played));
  ASSERT_EQ(dabs_.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(dabs_[i].x, first[i].x);
    EXPECT_EQ(dabs_[i].y, first[i].y);
    EXPECT_EQ(dabs_[i].size, first[i].size);
  }
  EXPECT_EQ(Recorded(), played);
}

TEST_F(PlaceElementsReplay, ACancelUndoesTheDabsAndRecordsNothing) {
  bwtest::ProgressWatch watch;
  watch.cancel = [] { return true; };
  std::vector<SphereElement> list = FourElements();
  EXPECT_FALSE(Play(Record(list, 0.7)));
  EXPECT_EQ(dabs_.size(), 1u);
  EXPECT_EQ(RedPixels(), 0);
  EXPECT_TRUE(Recorded().empty());
}

// Every value stands on its label's row, right of it, and no two rows
// meet: the runner would otherwise stack the labels after all the fields.
TEST_F(PlaceElementsReplay, TheDialogShowsEachValueBesideItsLabel) {
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    const std::pair<int16_t, int16_t> rows[] = {{6, 3},   {20, 8},  {21, 9}, {22, 10},
                                                {23, 11}, {24, 12}, {25, 13}};
    int32_t above = 0;
    for (const auto& [label, field] : rows) {
      const bp::RegionRect& l = d.Find(label)->bounds;
      const bp::RegionRect& f = d.Find(field)->bounds;
      EXPECT_EQ(l.top, f.top) << label;
      EXPECT_LE(l.right, f.left) << label;
      EXPECT_GE(l.top, above) << label;
      above = l.bottom;
    }
    for (const int16_t box : {4, 5}) EXPECT_GE(d.Find(box)->bounds.top, above) << box;
    return bp::ModalDialogResult::kCancelled;
  });
  EXPECT_TRUE(fximage::run_place_elements(false).cancelled());
  bp::SetModalDialogRunner(nullptr);
  EXPECT_TRUE(Recorded().empty());
}

}  // namespace
}  // namespace place_elements_test
