// The Sketch Pad book: a page switch (the page left written into memory in
// the native format, stored as one blob with its 512-pixel JPEG preview,
// then the page entered read back) for a picture with three layers over a
// painted canvas; storing the parameters and page order of a book of n
// pages in one transaction; the first display of n page thumbnails (each
// preview decoded through the keeper) and a redraw from its cache; and
// closing a book of n pages of 1 MB each, with none or half of it freed by
// removed pages (the close compacts only the sparse book). Arguments:
// width, height; pages; pages, percent freed. The books live in a private
// folder below $TMPDIR.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/formats_wiring.h"
#include "app/sketchpad/SketchbookStore.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

namespace sp = Quarn::Brushwerk::Scriblo;

class Book : public sp::SketchbookSQLiteIO {
 public:
  Book() : SketchbookSQLiteIO(L".sktp", false) {}
  std::wstring GetName(const std::wstring& key) override { return key; }
};

std::string private_folder() {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/sketchpad-bench-XXXXXX";
  return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

void paint(TilePicture* plane, int32_t rows, int32_t columns, uint32_t salt) {
  std::vector<uint32_t> row(static_cast<size_t>(columns));
  for (int32_t y = 0; y < rows; ++y) {
    for (int32_t x = 0; x < columns; ++x)
      row[size_t(x)] = 0xFF000000u | ((uint32_t(x * 2654435761u) ^ uint32_t(y) ^ salt) & 0xFFFFFFu);
    WritePictureRow(plane, y, 0, columns, row.data());
  }
}

canvas* page(int16_t w, int16_t h) {
  canvas* doc = NewPicture(h, w, "page", 0xFFFFFFFFu, false);
  if (doc == nullptr) return nullptr;
  paint(colour_plane_of(doc), h, w, 0x5A5A5A);
  for (int i = 0; i < 3; ++i) {
    const QDRect r{int16_t(h * i / 4), int16_t(w * i / 4), int16_t(h * (i + 2) / 4),
                   int16_t(w * (i + 2) / 4)};
    layer* l = new_layer_for_rect(doc, r, kTransparentFill);
    l->bounds = r;
    paint(colour_plane_of(l), r.bottom - r.top, r.right - r.left, uint32_t(i) * 0x1234567u);
    append_child(doc, l);
  }
  return doc;
}

void BM_SketchPadPageSwitch(benchmark::State& state) {
  install_formats_services();
  GetTileManager()->max_tiles = 4000;
  const std::string folder = private_folder();
  canvas* left = page(int16_t(state.range(0)), int16_t(state.range(1)));
  if (folder.empty() || left == nullptr) {
    state.SkipWithError("no folder or no picture");
    return;
  }
  {
    Book book;
    sp::SketchbookParams params;
    book.CreateBook(std::filesystem::path(folder + "/Bench.sktp").wstring(), params);
    book.SavePageImage(left, TVXStringUTF8("2"), false);
    for (auto _ : state) {
      left->change_marker.changed = 1;
      book.SetCurrentPageId(TVXStringUTF8("1"));
      book.SavePageImage(left, TVXStringUTF8(), false);
      canvas* entered = book.ReadPageDocument(TVXStringUTF8("2"));
      benchmark::DoNotOptimize(entered);
      release_picture(entered);
    }
  }
  release_picture(left);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SketchPadPageSwitch)
    ->Args({2400, 1800})
    ->Args({400, 300})
    ->Unit(benchmark::kMillisecond);

void BM_SketchPadSaveBookParams(benchmark::State& state) {
  const std::string folder = private_folder();
  if (folder.empty()) {
    state.SkipWithError("no folder");
    return;
  }
  {
    Book book;
    sp::SketchbookParams params;
    book.CreateBook(std::filesystem::path(folder + "/Bench.sktp").wstring(), params);
    std::vector<TVXStringUTF8> ids;
    for (int64_t i = 1; i <= state.range(0); ++i) {
      TVXStringUTF8 id;
      id.SetInteger(int32_t(i));
      ids.push_back(id);
    }
    book.Pages().SetValue(book.MakePromises(ids));
    for (auto _ : state) benchmark::DoNotOptimize(book.SaveBookParams());
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SketchPadSaveBookParams)->Arg(1000)->Arg(10)->Unit(benchmark::kMillisecond);

// A book of `pages` stored pages of one small picture each.
void fill_pages(Book& book, int64_t pages) {
  canvas* one = page(64, 48);
  std::vector<TVXStringUTF8> ids;
  for (int64_t i = 1; i <= pages; ++i) {
    TVXStringUTF8 id;
    id.SetInteger(int32_t(i));
    book.SavePageImage(one, id, false);
    ids.push_back(id);
  }
  release_picture(one);
  book.Pages().SetValue(book.MakePromises(ids));
}

void BM_SketchPadThumbnails(benchmark::State& state) {
  install_formats_services();
  const std::string folder = private_folder();
  if (folder.empty()) {
    state.SkipWithError("no folder");
    return;
  }
  {
    Book book;
    book.CreateBook(std::filesystem::path(folder + "/Bench.sktp").wstring(), {});
    fill_pages(book, state.range(0));
    const bool cached = state.range(1) != 0;
    for (auto _ : state) {
      if (!cached) book.ReleaseAll();
      sp::PagePromises pages = book.Pages().GetValue();
      for (Quarn::Brushwerk::Utility::NativePicturePromise& p : pages)
        benchmark::DoNotOptimize(p.Get());
    }
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SketchPadThumbnails)
    ->ArgNames({"pages", "cached"})
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({10, 0})
    ->Unit(benchmark::kMillisecond);

void BM_SketchPadCloseBook(benchmark::State& state) {
  const std::string folder = private_folder();
  if (folder.empty()) {
    state.SkipWithError("no folder");
    return;
  }
  const std::wstring path = std::filesystem::path(folder + "/Bench.sktp").wstring();
  const int64_t pages = state.range(0);
  const int64_t freed = pages * state.range(1) / 100;
  std::vector<uint8_t> bytes(1 << 20);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 2654435761u >> 13);
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(path);
    Book book;
    book.CreateBook(path, {});
    {
      sp::CppSQLite3DB raw;
      raw.Open(std::filesystem::path(path).string().c_str());
      // Pages that were never in auto_vacuum's care (a book made before it).
      raw.ExecUpdate("pragma auto_vacuum = none; vacuum;");
      raw.ExecUpdate("begin transaction;");
      sp::CppSQLite3Statement insert = raw.Prepare("insert into image_data values ( ?,? );");
      for (int64_t i = 1; i <= pages; ++i) {
        insert.Reset();
        insert.BindInt(1, int32_t(i));
        insert.BindBlob(2, bytes.data(), int32_t(bytes.size()));
        insert.ExecUpdate();
      }
      if (freed > 0)
        raw.ExecUpdate(("delete from image_data where page_id<=" + std::to_string(freed)).c_str());
      raw.ExecUpdate("commit transaction;");
    }
    state.ResumeTiming();
    book.CloseBook();
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SketchPadCloseBook)
    ->ArgNames({"pages", "freed"})
    ->Args({50, 0})
    ->Args({50, 50})
    ->Args({4, 50})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
