// The three image-map forms of a document's linked layers: header and
// totals, the areas of each shape, walk order, what document text may not
// break, and the files beside the image.
#include "app/fileio/ImageMaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/document/model/CanvasBinding.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "platform/os/memory.h"
#include "support/canvas_ptr.h"
#include "support/test_env.h"

namespace image_maps_test {
namespace {

namespace fs = std::filesystem;

using bwtest::CanvasPtr;

CanvasPtr Document(const std::string& name = "web.jpg") {
  CanvasPtr c(NewPicture(100, 100, nullptr, 0xFFFFFFFFu, false));
  set_picture_path(c.get(), (bwtest::TempRoot() / name).string());
  return c;
}

cruiser* Add(cruiser_group* parent, cruiser* f, const char* name, const char* url, uint32_t flags,
             QDRect bounds = {10, 10, 50, 50}) {
  f->name = name;
  f->url = url;
  f->flags |= flags;
  f->bounds = bounds;
  append_child(parent, f);
  return f;
}

cruiser* AddLayer(cruiser_group* parent, const char* name, const char* url, uint32_t flags,
                  QDRect bounds = {10, 10, 50, 50}) {
  return Add(parent, new_layer(4, 4, 0), name, url, flags, bounds);
}

// A shape layer whose outline holds the 16.16 points given.
cruiser* AddShape(cruiser_group* parent, const char* url,
                  const std::vector<std::pair<int32_t, int32_t>>& points) {
  auto* s = new shape();
  s->kind = kFloaterShape;
  s->point_count = int16_t(points.size());
  s->outline = bw::platform::NewHandleClear(bw::platform::Size(points.size() * 40));
  auto* bytes = reinterpret_cast<uint8_t*>(*s->outline);
  for (size_t i = 0; i < points.size(); ++i) {
    std::memcpy(bytes + i * 40 + 4, &points[i].first, 4);
    std::memcpy(bytes + i * 40 + 8, &points[i].second, 4);
  }
  return Add(parent, s, "outline", url, kFloaterInImageMap | kFloaterMapPolygon);
}

// The map's lines, without their CR ends (each line must have one).
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t cr = text.find('\r'); cr != std::string::npos; cr = text.find('\r', start)) {
    lines.push_back(text.substr(start, cr - start));
    start = cr + 1;
  }
  EXPECT_EQ(start, text.size()) << "text after the last CR";
  EXPECT_EQ(text.find('\n'), std::string::npos);
  return lines;
}

std::string Text(canvas* c, ImageMapKind kind) {
  return image_map_text(c, kind);
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(ImageMaps, WithoutLinkedLayersTheFramesAndTotalsStay) {
  CanvasPtr c = Document();
  AddLayer(c.get(), "plain", "", kFloaterInImageMap | kFloaterMapRectangle);
  AddLayer(c.get(), "not in the map", "http://a/", kFloaterMapRectangle);
  EXPECT_EQ(Lines(Text(c.get(), ImageMapKind::kNcsa)),
            (std::vector<std::string>{"#", "# WWW NCSA Image Map file for 'web.jpg'", "#",
                                      "# Created by Brushwerk!", "#", "#", "",
                                      "# 2 total floaters, 0 have URLs", ""}));
  EXPECT_EQ(Lines(Text(c.get(), ImageMapKind::kCern)),
            (std::vector<std::string>{"#", "# WWW CERN Image Map file for 'web.jpg'", "#",
                                      "# Created by Brushwerk!", "#", "#", "", "default",
                                      "# 2 total floaters, 0 have URLs", ""}));
  EXPECT_EQ(
      Lines(Text(c.get(), ImageMapKind::kClientSide)),
      (std::vector<std::string>{
          "<!--", " WWW Client Side Image Map file for 'web.jpg'", "", " Created by Brushwerk!", "",
          "-->", "<img src=\"web.jpg\" usemap=\"#web.jpg\">", "", "", "<map name=\"web.jpg\">",
          "</map>", "", "<!-- 2 total floaters, 0 have URLs -->", ""}));
}

TEST(ImageMaps, AreasOfEveryShapeInEachForm) {
  struct Case {
    const char* what;
    uint32_t flags;
    QDRect bounds;
    const char* ncsa;
    const char* cern;
    const char* client;
  };
  const uint32_t in = kFloaterInImageMap;
  const Case cases[] = {
      {"oval",
       in | kFloaterMapOval,
       {10, 10, 50, 50},
       "circle U 30,30 50,30",
       "circle (30,30) 20 U",
       "<area shape=\"circle\" href=\"U\" coords=\"30,30,20\">"},
      {"flat oval",
       in | kFloaterMapOval,
       {10, 10, 30, 50},
       "circle U 30,20 40,20",
       "circle (30,20) 10 U",
       "<area shape=\"rect\" href=\"U\" coords=\"10,10,50,30\">"},
      {"oval of no height",
       in | kFloaterMapOval,
       {10, 10, 10, 50},
       "circle U 30,10 30,10",
       "circle (30,10) 0 U",
       "<area shape=\"rect\" href=\"U\" coords=\"10,10,50,10\">"},
      {"rectangle first",
       in | kFloaterMapRectangle | kFloaterMapOval,
       {1, 2, 3, 4},
       "rect U 2,1 4,3",
       "rectangle (2,1) (4,3) U",
       "<area shape=\"rect\" href=\"U\" coords=\"2,1,4,3\">"},
      {"polygon of a pixel layer", in | kFloaterMapPolygon, {1, 2, 3, 4}, "", "U", "\">"},
  };
  for (const Case& k : cases) {
    CanvasPtr c = Document();
    AddLayer(c.get(), "L", "U", k.flags, k.bounds);
    const std::vector<std::string> ncsa = Lines(Text(c.get(), ImageMapKind::kNcsa));
    ASSERT_GT(ncsa.size(), 7u);
    EXPECT_EQ(ncsa[6], "# L") << k.what;
    EXPECT_EQ(ncsa[7], k.ncsa) << k.what;
    const std::vector<std::string> cern = Lines(Text(c.get(), ImageMapKind::kCern));
    ASSERT_GT(cern.size(), 9u);
    EXPECT_EQ(cern[8], "# L") << k.what;
    EXPECT_EQ(cern[9], k.cern) << k.what;
    const std::vector<std::string> client = Lines(Text(c.get(), ImageMapKind::kClientSide));
    ASSERT_GT(client.size(), 10u);
    EXPECT_EQ(client[10], k.client) << k.what;
    EXPECT_TRUE(Has(ncsa, "# 1 total floaters, 1 have URLs")) << k.what;
  }
  // Outline points round half up: 1.5 is 2, one step below it 1.
  CanvasPtr c = Document();
  AddShape(c.get(), "P", {{98304, 98303}, {-98304, 0x7FFFFFFF}});
  EXPECT_TRUE(Has(Lines(Text(c.get(), ImageMapKind::kNcsa)), "poly P 2,1 -1,32768 "));
  EXPECT_TRUE(Has(Lines(Text(c.get(), ImageMapKind::kCern)), "polygon (2,1) (-1,32768) P"));
  const std::vector<std::string> client = Lines(Text(c.get(), ImageMapKind::kClientSide));
  ASSERT_GT(client.size(), 11u);
  EXPECT_EQ(client[10], "<area shape=\"poly\" href=\"P\" coords=\"2,1,-1,32768,\">");
  EXPECT_EQ(client[11], "");
}

TEST(ImageMaps, ServerMapsWalkForwardTheHtmlMapBackward) {
  CanvasPtr c = Document();
  AddLayer(c.get(), "A", "a", kFloaterInImageMap);
  cruiser_group* g = new_layer_group();
  Add(c.get(), g, "G", "g", kFloaterInImageMap | kFloaterMapRectangle, {0, 0, 1, 1});
  AddLayer(g, "B", "b", kFloaterInImageMap | kFloaterMapRectangle, {0, 0, 2, 2});
  c->url = "home";
  c->flags |= kFloaterMapRectangle;
  const std::vector<std::string> ncsa = Lines(Text(c.get(), ImageMapKind::kNcsa));
  EXPECT_EQ(std::vector<std::string>(ncsa.begin() + 6, ncsa.end()),
            (std::vector<std::string>{"# A", "# G", "rect g 0,0 1,1", "# B", "rect b 0,0 2,2",
                                      "default home", "", "# 3 total floaters, 3 have URLs", ""}));
  const std::vector<std::string> client = Lines(Text(c.get(), ImageMapKind::kClientSide));
  EXPECT_EQ(std::vector<std::string>(client.begin() + 10, client.end() - 4),
            (std::vector<std::string>{"<area shape=\"rect\" href=\"b\" coords=\"0,0,2,2\">",
                                      "<area shape=\"rect\" href=\"g\" coords=\"0,0,1,1\">",
                                      "<area shape=\"default\" href=\"home\">"}));
}

TEST(ImageMaps, DocumentTextCannotBreakTheFiles) {
  CanvasPtr c = Document("a\"b<c>&d.jpg");
  AddLayer(c.get(), "two\nlines", "http://x/a b\"><script>",
           kFloaterInImageMap | kFloaterMapRectangle, {0, 0, 1, 1});
  const std::vector<std::string> ncsa = Lines(Text(c.get(), ImageMapKind::kNcsa));
  EXPECT_TRUE(Has(ncsa, "# two lines"));
  EXPECT_TRUE(Has(ncsa, "rect http://x/a%20b\"><script> 0,0 1,1"));
  const std::vector<std::string> client = Lines(Text(c.get(), ImageMapKind::kClientSide));
  EXPECT_EQ(client[6],
            "<img src=\"a&quot;b&lt;c&gt;&amp;d.jpg\" usemap=\"#a&quot;b&lt;c&gt;&amp;d.jpg\">");
  EXPECT_EQ(
      client[10],
      "<area shape=\"rect\" href=\"http://x/a b&quot;&gt;&lt;script&gt;\" coords=\"0,0,1,1\">");
}

TEST(ImageMaps, FilesBesideTheImageOrAFailure) {
  const fs::path folder = bwtest::FreshDir("image_maps");
  CanvasPtr c(NewPicture(10, 10, nullptr, 0xFFFFFFFFu, false));
  set_picture_path(c.get(), (folder / "web.jpg").string());
  AddLayer(c.get(), "L", "U", kFloaterInImageMap | kFloaterMapRectangle);
  ASSERT_TRUE(write_chosen_image_maps(c.get(), true, false, true).ok());
  EXPECT_TRUE(fs::exists(folder / "web.jpg.NCSA.map"));
  EXPECT_FALSE(fs::exists(folder / "web.jpg.CERN.map"));
  std::ifstream in(folder / "web.jpg.CS.htm", std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), Text(c.get(), ImageMapKind::kClientSide));

  // A map whose name is a folder is refused, and the maps after it are not
  // written.
  fs::remove(folder / "web.jpg.NCSA.map");
  fs::create_directories(folder / "web.jpg.NCSA.map");
  fs::remove(folder / "web.jpg.CS.htm");
  EXPECT_FALSE(write_chosen_image_maps(c.get(), true, true, true).ok());
  EXPECT_FALSE(fs::exists(folder / "web.jpg.CERN.map"));
  EXPECT_FALSE(fs::exists(folder / "web.jpg.CS.htm"));
}

}  // namespace
}  // namespace image_maps_test
