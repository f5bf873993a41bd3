// The shape data record of 1,000 shapes of 100 points each (about 4.2 MB):
// writing it into a block of its announced size, and reading it back into
// new shapes (their release counted in). Each is meant to stay within 10 ms: the points are
// converted word by word in one pass, with one allocation per shape and none per point.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/shapes/ShapeData.h"
#include "platform/os/memory.h"
#include "rip/Lists.h"

namespace {

constexpr int kShapes = 1000;
constexpr int16_t kPoints = 100;

struct ShapeList {
  ListLinks head;
  ShapeList() { list_init(&head); }
  ~ShapeList() { delete_queue_entries(&head); }
  ShapeList(const ShapeList&) = delete;
  ShapeList& operator=(const ShapeList&) = delete;
  const shape* first() const { return static_cast<const shape*>(queue_of(head.next)); }
};

void Fill(ShapeList* list) {
  for (int i = 0; i < kShapes; ++i) {
    auto* s = new shape();
    s->name = "Shape";
    s->url = "http://example.org/";
    s->point_count = kPoints;
    s->outline = bw::platform::NewHandle(bw::platform::Size((kPoints + 1) * kShapePointBytes));
    auto* words = reinterpret_cast<int32_t*>(*s->outline);
    for (int w = 0; w < (kPoints + 1) * 10; ++w) words[w] = i * 65536 + w;
    list_insert_after(list->head.previous, &s->link);
  }
}

void BM_WriteShapeData(benchmark::State& state) {
  ShapeList list;
  Fill(&list);
  std::vector<uint8_t> bytes(size_t(shape_data_size(list.first(), kShapes)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(write_shape_data(bytes.data(), list.first(), kShapes));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_WriteShapeData)->Unit(benchmark::kMillisecond);

void BM_ReadShapeData(benchmark::State& state) {
  ShapeList list;
  Fill(&list);
  std::vector<uint8_t> bytes(size_t(shape_data_size(list.first(), kShapes)));
  write_shape_data(bytes.data(), list.first(), kShapes);
  for (auto _ : state) {
    ShapeList back;
    size_t remaining = bytes.size();
    benchmark::DoNotOptimize(read_shape_data(bytes.data(), &remaining, &back.head));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ReadShapeData)->Unit(benchmark::kMillisecond);

}  // namespace
