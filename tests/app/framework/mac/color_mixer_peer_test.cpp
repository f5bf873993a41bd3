// The mixer peer: which pad pixels its view shows and how, where its pane
// sits, and how the window's mouse and cursor events reach the pad.
#include "app/framework/mac/ColorMixerControlPeer.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/SharedNames.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/mac/frameworkmac_wiring.h"
#include "app/framework/widgets/frameworkwidgets_wiring.h"
#include "peer_test_host.h"
#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/cursor.h"

namespace peertest::mixer_peer_test {

namespace {

namespace bp = bw::platform;
namespace db = Quarn::Brushwerk::DataBinding;
using Mixer = mac::ColorMixerControl;

// A pad whose words say where they are: red and green the column, blue the
// row's low byte, opaque; or every word the same.
struct FakePad {
  std::vector<uint32_t> pixels;
  std::vector<std::array<int32_t, 4>> calls;  // kind, x, y, n
  int32_t answer = 1;
  uint32_t background = 0x00102030u;
  void ColumnCoded() {
    pixels.resize(size_t(1600) * 1600);
    for (uint32_t y = 0; y < 1600; ++y)
      for (uint32_t x = 0; x < 1600; ++x) pixels[y * 1600 + x] = 0xFF000000u | x << 8 | (y & 0xFF);
  }
};
FakePad* pad = nullptr;

int32_t Forward(int32_t kind, int32_t x, int32_t y, int32_t n) {
  pad->calls.push_back({kind, x, y, n});
  return pad->answer;
}

void InstallFake() {
  fw::MixerPadOperations o;
  o.mouse_down = [](int32_t x, int32_t y, int32_t n) { return Forward(0, x, y, n); };
  o.mouse_drag = [](int32_t x, int32_t y, int32_t n) { return Forward(1, x, y, n); };
  o.mouse_up = [](int32_t x, int32_t y, int32_t n) { return Forward(2, x, y, n); };
  o.pixels = [](int32_t* w, int32_t* h) -> const uint32_t* {
    if (w != nullptr) *w = 1600;
    if (h != nullptr) *h = 1600;
    return pad->pixels.empty() ? nullptr : pad->pixels.data();
  };
  o.tool_cursor = [] { return int32_t{206}; };
  o.set_background = [](uint32_t c) { pad->background = c; };
  fw::SetMixerPadOperations(&o);
}

// A host whose client area starts inside it, as a titled palette's does.
class InsetHost : public Host {
 public:
  fw::Point GetClientOrigin() override { return {30, 20}; }
};

struct Argb {
  uint8_t a, r, g, b;
  bool operator==(const Argb&) const = default;
};

Argb ByteAt(const Mixer& mixer, int32_t x, int32_t y) {
  const uint8_t* p = mixer.ImageBytes() + (size_t(y) * size_t(mixer.GetVisibleWidth()) + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

int32_t ColumnOf(const Argb& p) {
  return p.r << 8 | p.g;
}

class ColorMixerPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    install_frameworkmac_services();
    pad = &fake;
    InstallFake();
  }
  void TearDown() override {
    reset_frameworkwidgets_for_tests();
    reset_frameworkmac_for_tests();
    bp::reset_cursor_for_tests();
    pad = nullptr;
  }
  Mixer* MakeAt(fw::IFrameworkObject* parent, int32_t x, int32_t y, int32_t w, int32_t h) {
    Mixer* mixer = Make<Mixer>(parent, {{"visible", "true"}});
    mixer->SetBounds(x, y, w, h);
    return mixer;
  }
  bp::OSStatus Mouse(uint32_t kind, int32_t h, int32_t v) {
    return bp::SendMouseEvent(kind, kContentLeft + h, kContentTop + v, 1, 0);
  }
  bp::OSStatus CursorChange(int32_t h, int32_t v) {
    bp::EventRef event = nullptr;
    bp::CreateEvent(bp::kEventClassWindow, mac::kEventWindowCursorChange, &event);
    bp::SetEventParameter(event, bp::kEventParamWindowMouseLocation, bp::typeQDPoint,
                          QDPoint{int16_t(v), int16_t(h)});
    const bp::OSStatus status =
        bp::SendEventToEventTarget(event, bp::GetWindowEventTarget(host.window));
    bp::ReleaseEvent(event);
    return status;
  }
  FakePad fake;
  Host host;
};

}  // namespace

TEST_F(ColorMixerPeer, TheTagMakesThePeerAndLayoutsDoNotMoveItTwice) {
  Attributes none;
  auto* made = fw::ObjectFactory().CreateChildObjects("colormixer", &host, none);
  ASSERT_NE(dynamic_cast<Mixer*>(made), nullptr);
  Destroy(made);

  InsetHost inset;
  Mixer* mixer = MakeAt(&inset, 10, 5, 120, 80);
  QDRect bounds{};
  // A relayout places it again at its own position.
  for (int i = 0; i < 3; ++i) {
    mixer->SetBounds(mixer->X().Resolve(), mixer->Y().Resolve(), 120, 80);
    bp::GetControlBounds(mixer->GetControl(), &bounds);
    EXPECT_EQ(Edges(bounds), (std::array<int, 4>{25, 40, 105, 160})) << "layout " << i;
    EXPECT_EQ(mixer->X().Resolve(), 10) << "its own x stays parent relative";
  }
  mixer->SetBounds(12, 5, Quarn::Brushwerk::Utility::kUnsetLength, 30);
  bp::GetControlBounds(mixer->GetControl(), &bounds);
  EXPECT_EQ(Edges(bounds), (std::array<int, 4>{25, 42, 105, 162})) << "moved, size unchanged";
  Destroy(mixer);
}

TEST_F(ColorMixerPeer, TheViewShowsTheMiddleOfThePadPremultiplied) {
  fake.ColumnCoded();
  struct Case {
    int32_t width, first, last;
  } cases[] = {{101, 750, 850}, {100, 750, 849}};
  for (const Case& c : cases) {
    Mixer* mixer = MakeAt(&host, 0, 0, c.width, 100);
    ASSERT_EQ(mixer->Draw(nullptr), bp::kNoErr);
    ASSERT_NE(mixer->ImageBytes(), nullptr);
    EXPECT_EQ(ColumnOf(ByteAt(*mixer, 0, 0)), c.first);
    EXPECT_EQ(ColumnOf(ByteAt(*mixer, c.width - 1, 0)), c.last);
    EXPECT_EQ(ByteAt(*mixer, 0, 0).b, 750 & 0xFF) << "row 0 is the pad row at the origin";
    Destroy(mixer);
  }
  fake.pixels.assign(size_t(1600) * 1600, 0x80FF8040u);
  Mixer* mixer = MakeAt(&host, 0, 0, 50, 50);
  mixer->Draw(nullptr);
  EXPECT_EQ(ByteAt(*mixer, 10, 10), (Argb{0x80, 0x80, 0x40, 0x20}));
  Destroy(mixer);
}

TEST_F(ColorMixerPeer, APaneLargerThanThePadShowsWhiteBeyondIt) {
  fake.ColumnCoded();
  Mixer* mixer = MakeAt(&host, 0, 0, 1700, 20);
  mixer->Draw(nullptr);
  EXPECT_EQ(mixer->GetOriginX(), 0);
  EXPECT_EQ(ColumnOf(ByteAt(*mixer, 0, 0)), 0);
  EXPECT_EQ(ColumnOf(ByteAt(*mixer, 1599, 0)), 1599);
  EXPECT_EQ(ByteAt(*mixer, 1600, 0), (Argb{255, 255, 255, 255}));
  EXPECT_EQ(ByteAt(*mixer, 1699, 19), (Argb{255, 255, 255, 255}));
  Destroy(mixer);
}

TEST_F(ColorMixerPeer, PremultiplyingMatchesTheRoundedDoubleFormulaForEveryPair) {
  // One 256 x 256 view of a pad holding every (alpha, value) pair once.
  fake.pixels.assign(size_t(1600) * 1600, 0);
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t v = 0; v < 256; ++v)
      fake.pixels[(672 + a) * 1600 + 672 + v] = a << 24 | v << 16 | v << 8 | (255 - v);
  Mixer* mixer = MakeAt(&host, 0, 0, 256, 256);
  mixer->Draw(nullptr);
  ASSERT_EQ(mixer->GetOriginX(), 672);
  int wrong = 0;
  for (int a = 0; a < 256; ++a)
    for (int v = 0; v < 256; ++v) {
      const Argb p = ByteAt(*mixer, v, a);
      const auto scaled = [a](int c) { return uint8_t(double(c) * (double(a) / 255.0) + 0.5); };
      if (p != Argb{uint8_t(a), scaled(v), scaled(v), scaled(255 - v)}) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  Destroy(mixer);
}

TEST_F(ColorMixerPeer, ADrawPaintsWhiteThePadUpsideUpAndAGreyFrame) {
  fake.pixels.assign(size_t(1600) * 1600, 0xFF0000FFu);  // blue
  for (size_t y = 750; y < 800; ++y)
    for (size_t x = 0; x < 1600; ++x) fake.pixels[y * 1600 + x] = 0xFFFF0000u;  // red
  Mixer* mixer = MakeAt(&host, 0, 0, 100, 100);
  bp::cg::Context context(100, 100);
  context.RecordOperations(true);
  EXPECT_EQ(mixer->Draw(&context), bp::kNoErr);
  EXPECT_EQ(fake.background, 0xFFFFFFFFu) << "every draw stores the white background";
  // Pad rows 750-799 are image rows 0-49, shown in the lower half.
  EXPECT_EQ(context.PixelAt(50, 90), 0xFFFF0000u);
  EXPECT_EQ(context.PixelAt(50, 10), 0xFF0000FFu);
  const auto& ops = context.Operations();
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].kind, bp::cg::RecordedOperation::kFillRect);
  EXPECT_EQ(ops[0].color.red, 1.0);
  EXPECT_EQ(ops[1].kind, bp::cg::RecordedOperation::kStrokeRect);
  EXPECT_EQ(ops[1].line_width, 2.0);
  EXPECT_NEAR(ops[1].color.green, 160.0 / 255.0, 1e-9);

  // Without a pad an old view is still drawn, and no view means no draw.
  fake.pixels.clear();
  context.Clear();
  EXPECT_EQ(mixer->Draw(&context), bp::kNoErr);
  EXPECT_EQ(context.PixelAt(50, 90), 0xFFFF0000u);
  Destroy(mixer);
  Mixer* blank = MakeAt(&host, 0, 0, 100, 100);
  fake.background = 7;
  blank->Draw(nullptr);
  EXPECT_EQ(blank->ImageBytes(), nullptr);
  EXPECT_EQ(fake.background, 7u);
  Destroy(blank);
}

TEST_F(ColorMixerPeer, PressesInsideRaiseTheFocusCountAndReachThePadYUp) {
  db::DataSource<int32_t> focus{db::kSourcePaintingFocusCount, 0, false};
  fake.ColumnCoded();
  Mixer* mixer = MakeAt(&host, 10, 20, 100, 100);
  mixer->Draw(nullptr);
  // The host is a titled window: content points, not frame points, hit.
  EXPECT_EQ(Mouse(bp::kEventMouseDown, 15, 20), bp::kNoErr);
  EXPECT_EQ(focus.GetValue(), 1);
  EXPECT_TRUE(mixer->IsTracking());
  EXPECT_EQ(Mouse(bp::kEventMouseDragged, 20, 119), bp::kNoErr);
  EXPECT_EQ(Mouse(bp::kEventMouseUp, 20, 119), bp::kNoErr);
  EXPECT_FALSE(mixer->IsTracking());
  EXPECT_EQ(fake.calls, (std::vector<std::array<int32_t, 4>>{
                            {0, 755, 850, 0}, {1, 760, 751, 0}, {2, 760, 751, 0}}));

  // A press the pad declines still counts, but starts no tracking.
  fake.calls.clear();
  fake.answer = 0;
  EXPECT_EQ(Mouse(bp::kEventMouseDown, 50, 50), bp::kEventNotHandledErr);
  EXPECT_EQ(focus.GetValue(), 2);
  EXPECT_EQ(Mouse(bp::kEventMouseDragged, 51, 50), bp::kEventNotHandledErr);
  EXPECT_EQ(Mouse(bp::kEventMouseUp, 51, 50), bp::kEventNotHandledErr);
  EXPECT_EQ(fake.calls.size(), 1u) << "no drag or release without tracking";

  // Outside the pane: not handled, not counted, nothing forwarded.
  fake.answer = 1;
  EXPECT_EQ(Mouse(bp::kEventMouseDown, 5, 50), bp::kEventNotHandledErr);
  EXPECT_EQ(Mouse(bp::kEventMouseUp, 5, 50), bp::kEventNotHandledErr);
  EXPECT_EQ(focus.GetValue(), 2);
  EXPECT_EQ(fake.calls.size(), 1u);
  Destroy(mixer);
}

TEST_F(ColorMixerPeer, TheCursorIsTheToolsOverThePaneAndTheArrowElsewhere) {
  Mixer* mixer = MakeAt(&host, 10, 20, 100, 100);
  EXPECT_EQ(CursorChange(50, 50), bp::kNoErr);
  EXPECT_EQ(bp::CurrentCursorId(), 206);
  EXPECT_EQ(CursorChange(300, 50), bp::kNoErr);
  EXPECT_EQ(bp::CurrentCursorId(), -1);
  Destroy(mixer);
}

// The two ways a pane goes out of use, and back into it.
struct OutOfUse {
  const char* name;
  void (*off)(Mixer*);
  void (*on)(Mixer*);
};
constexpr OutOfUse kOutOfUse[] = {
    {"hidden", [](Mixer* m) { m->Hide(); }, [](Mixer* m) { m->Show(); }},
    {"disabled", [](Mixer* m) { m->Disable(); }, [](Mixer* m) { m->Enable(); }},
};

TEST_F(ColorMixerPeer, APaneHiddenOrDisabledMidStrokeEndsItWhereItWas) {
  Mixer* mixer = MakeAt(&host, 10, 20, 100, 100);
  for (const OutOfUse& c : kOutOfUse) {
    SCOPED_TRACE(c.name);
    fake.calls.clear();
    ASSERT_EQ(Mouse(bp::kEventMouseDown, 15, 20), bp::kNoErr);
    ASSERT_EQ(Mouse(bp::kEventMouseDragged, 20, 119), bp::kNoErr);
    c.off(mixer);
    EXPECT_FALSE(mixer->IsTracking());
    // The release it will not hear is given at the last point reached.
    ASSERT_EQ(fake.calls.size(), 3u);
    const std::array<int32_t, 4> drag = fake.calls[1];
    EXPECT_EQ(fake.calls.back(), (std::array<int32_t, 4>{2, drag[1], drag[2], 0}));
    // Back again, a drag without a press reaches nothing.
    c.on(mixer);
    EXPECT_EQ(Mouse(bp::kEventMouseDragged, 30, 30), bp::kEventNotHandledErr);
    EXPECT_EQ(Mouse(bp::kEventMouseUp, 30, 30), bp::kEventNotHandledErr);
    EXPECT_EQ(fake.calls.size(), 3u);
  }
  // Hiding a pane that tracks nothing tells the pad nothing.
  mixer->Hide();
  EXPECT_EQ(fake.calls.size(), 3u);
  Destroy(mixer);
}

TEST_F(ColorMixerPeer, AHiddenOrDisabledPaneTakesNoPressAndShowsNoToolCursor) {
  db::DataSource<int32_t> focus{db::kSourcePaintingFocusCount, 0, false};
  Mixer* mixer = MakeAt(&host, 10, 20, 100, 100);
  for (const OutOfUse& c : kOutOfUse) {
    SCOPED_TRACE(c.name);
    c.off(mixer);
    EXPECT_EQ(Mouse(bp::kEventMouseDown, 50, 50), bp::kEventNotHandledErr);
    EXPECT_FALSE(mixer->IsTracking());
    EXPECT_EQ(focus.GetValue(), 0);
    CursorChange(50, 50);
    EXPECT_NE(bp::CurrentCursorId(), 206);
    EXPECT_TRUE(fake.calls.empty());
    // Shown and enabled again, the pane takes presses as before.
    c.on(mixer);
    EXPECT_EQ(Mouse(bp::kEventMouseDown, 50, 50), bp::kNoErr);
    EXPECT_EQ(Mouse(bp::kEventMouseUp, 50, 50), bp::kNoErr);
    EXPECT_EQ(focus.GetValue(), 1);
    focus.SetValue(0);
    fake.calls.clear();
  }
  Destroy(mixer);
}

}  // namespace peertest::mixer_peer_test
