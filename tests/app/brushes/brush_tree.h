// A brush library tree on disk for the brush library's tests: an
// application and a user content folder with their "Brushes" folders (the
// application services' content folders set up in folders of the test's),
// the feature switches faked, the alerts seen through the alert service's
// message watcher, and JPEG images of one colour written through the image
// formats' writer.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/VariantXml.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/formats/jpeg/JpegFiles.h"
#include "app/services/Alerts.h"
#include "support/content_folders.h"
#include "support/feature_rule.h"
#include "support/test_env.h"

namespace brushtest {

namespace fs = std::filesystem;

struct Shown {
  int16_t alert;
  std::string p1, p2, p3;
};

// What the fakes saw; the fakes are plain functions, so this is static.
struct Record {
  fs::path app_base, user_base;
  std::set<std::string> switches;
  std::vector<Shown> alerts;
  std::string texts[4];
  std::vector<std::string> rendered;  // "nib:Variant" / "stk:Variant"
};
inline Record& record() {
  static Record r;
  return r;
}

inline void write_image(const fs::path& path, int w, int h, uint32_t rgb = 0x808080) {
  fs::create_directories(path.parent_path());
  const std::vector<uint32_t> pixels(size_t(w) * size_t(h), 0xFF000000u | rgb);
  ASSERT_EQ(write_colour_jpeg_file(path.string(), w, h, pixels.data()), 0) << path;
}

// The renderer writes a preview of the right size into the user location.
inline bool render(const char* kind, int w, int h, const std::string& library,
                   const std::string& category, const std::string& variant) {
  record().rendered.push_back(std::string(kind) + ":" + variant);
  fs::path folder = record().user_base / "Brushes" / library / category;
  fs::create_directories(folder);
  write_image(folder / (variant + (std::string(kind) == "nib" ? ".nib" : ".stk")), w, h);
  return true;
}

class BrushTree : public ::testing::Test {
 protected:
  fs::path app;   // the application's Brushes folder
  fs::path user;  // the user's Brushes folder
  std::unique_ptr<bwtest::ContentFoldersForTest> folders_;

  void SetUp() override {
    record() = Record{};
    fs::path root = fs::canonical(bwtest::FreshDir("brushes"));
    record().app_base = root / "app";
    folders_ = std::make_unique<bwtest::ContentFoldersForTest>(
        record().app_base, std::vector<bwtest::ContentFoldersForTest::NumberedString>{
                               {3, 75, "Brushes"}, {3, 1, "Default Brushes"}});
    record().user_base = folders_->user_folder();
    app = record().app_base / "Brushes";
    user = record().user_base / "Brushes";
    fs::create_directories(app);
    fs::create_directories(user);

    // The parameter texts each message was shown with.
    set_shown_message_watcher([](int16_t n) {
      const std::string* t = alert_param_texts();
      for (int i = 0; i < 4; ++i) record().texts[i] = t[i];
      record().alerts.push_back({n, t[1], t[2], t[3]});
    });

    bwtest::UseFeatureRule([](const char* name) { return record().switches.count(name) != 0; });
  }

  void TearDown() override {
    folders_.reset();
    bw::seams::install(BrushPreviewServices{});
  }

  static void touch(const fs::path& path, const std::string& text = "<x/>") {
    fs::create_directories(path.parent_path());
    bwtest::WriteFileBytes(path, text);
  }

  // A variant file that reads completely: a plain pen of that radius.
  static void write_variant(const fs::path& path, float radius = 5.0f,
                            void (*edit)(brush_variant&) = nullptr) {
    brush_variant v;
    v.pen_type = 2;
    v.profile = v.oil_profile;
    v.radius = radius;
    const std::string name = path.stem().string();
    v.variant_name[0] = uint8_t(std::min<size_t>(name.size(), 63));
    std::memcpy(v.variant_name + 1, name.data(), v.variant_name[0]);
    if (edit != nullptr) edit(v);
    std::string text;
    FormatVariantXml(&v, &text, false);
    touch(path, text);
  }

  std::vector<int16_t> alert_numbers() const {
    std::vector<int16_t> out;
    for (const Shown& s : record().alerts) out.push_back(s.alert);
    return out;
  }
};

}  // namespace brushtest
