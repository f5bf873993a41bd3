// The baseline curve and fill records of text layers, read in the order a
// text layer record holds them: two fills, then the curve. The first byte
// says whether the curve's floats are in host order. The readers stay inside
// the bytes they are given; what they read writes out in the size it
// announces and reads back to the same bytes; a curve read from anything
// can be mapped through, drawn and bounded.
#include <cstring>
#include <vector>

#include "app/text/DTCurveTransformation.h"
#include "app/text/DTFillSource.h"
#include "fuzz/fuzz_support.h"

namespace {

std::vector<uint8_t> WrittenFill(const DTFillSource& f) {
  std::vector<uint8_t> out(fill_source_stored_size(f));
  uint8_t* at = out.data();
  fill_source_write(f, &at);
  bwfuzz::Check(at == out.data() + out.size(), "a fill does not fill the size it announces");
  return out;
}

std::vector<uint8_t> WrittenCurve(const DTCurveTransformation& c) {
  std::vector<uint8_t> out(c.StoredSize());
  uint8_t* at = out.data();
  c.Write(&at);
  bwfuzz::Check(at == out.data() + out.size(), "a curve does not fill the size it announces");
  return out;
}

void CheckFill(const DTFillSource& f) {
  const std::vector<uint8_t> once = WrittenFill(f);
  DTFillSource back;
  const uint8_t* at = once.data();
  size_t left = once.size();
  bwfuzz::Check(fill_source_read(&back, &at, &left) && left == 0,
                "a written fill does not read back whole");
  bwfuzz::Check(WrittenFill(back) == once, "a fill read back writes other bytes");
}

void CheckCurve(DTCurveTransformation* c) {
  const std::vector<uint8_t> once = WrittenCurve(*c);
  DTCurveTransformation back;
  const uint8_t* at = once.data();
  size_t left = once.size();
  bwfuzz::Check(back.Read(&at, &left, false) && left == 0,
                "a written curve does not read back whole");
  bwfuzz::Check(WrittenCurve(back) == once, "a curve read back writes other bytes");

  const DTPoint probes[] = {{-5, 1}, {0, 0}, {1, -3}, {50, 2}, {1e6f, 0}};
  for (uint8_t mode = kCurveModeSkew; mode <= kCurveModeBend; ++mode) {
    c->SetMode(mode);
    for (const DTPoint& p : probes) (void)c->MapPoint(p, DTPoint{p.x, 0});
  }
  DTCurveDrawing drawing;
  (void)c->Draw(&drawing, IntRect{0, 0, 100, 100}, DTMatrix{1, 0, 0, 1, 0, 0});
  (void)c->DisplayBounds(1.0f);
  (void)c->ControlBounds();
  c->SelectNode(int32_t(c->SegmentCount()));
  (void)c->AddNode(QDPoint{10, 10});
  (void)c->DeleteNode(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool host_floats = (data[0] & 1) != 0;
  // A block of its own, so that a read past the input is seen.
  const std::vector<uint8_t> bytes(data + 1, data + size);
  const uint8_t* at = bytes.data();
  size_t left = bytes.size();
  for (int i = 0; i < 2; ++i) {
    DTFillSource fill;
    const size_t before = left;
    if (!fill_source_read(&fill, &at, &left)) return 0;
    bwfuzz::Check(before - left == fill_source_stored_size(fill),
                  "a fill takes other bytes than it announces");
    CheckFill(fill);
  }
  DTCurveTransformation curve;
  const size_t before = left;
  if (!curve.Read(&at, &left, host_floats)) return 0;
  bwfuzz::Check(before - left == curve.StoredSize(), "a curve takes other bytes than it announces");
  CheckCurve(&curve);
  return 0;
}
