// The folders the file dialogs remember: the Documents folder at start-up,
// the 904-byte stored form, volumes that are gone, a foreign resource, and
// the library kinds' slots.
#include "app/fileio/SavedDialogFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/TVXResourceMap.h"
#include "foundation/VXFile.h"
#include "foundation/VXMemMgr.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "support/test_env.h"

namespace bf = bw::fileio;

namespace saved_dialog_folders_test {
namespace {

class SavedDialogFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    documents_ = bwtest::FreshDir("docs-home") / "My Documents";
    setenv("XDG_DOCUMENTS_DIR", documents_.c_str(), 1);
    bf::reset_saved_sf_state_for_tests();
  }
  void TearDown() override {
    unsetenv("XDG_DOCUMENTS_DIR");
    bf::reset_saved_sf_state_for_tests();
  }
  std::filesystem::path documents_;
};

TEST_F(SavedDialogFolders, StartUpPointsEveryDialogAtTheDocumentsFolder) {
  bf::SavedSFState* state = bf::get_saved_sf_state();
  ASSERT_EQ(state, bf::get_saved_sf_state());
  bf::init_saved_sf_state(state, std::string());
  EXPECT_TRUE(std::filesystem::is_directory(documents_)) << "made when missing";
  for (int i = 0; i < bf::kSavedDialogSlots; ++i) {
    SCOPED_TRACE(i);
    if (i == bf::kLegacyNavigationSlot) {
      EXPECT_TRUE(state->slots[i].empty());
    } else {
      EXPECT_EQ(std::filesystem::path(bf::dialog_location_path(state->slots[i])), documents_);
    }
  }
  std::string path;
  EXPECT_EQ(bf::documents_folder_path(&path), 1);
  EXPECT_EQ(std::filesystem::path(path), documents_);
  bf::destroy_saved_sf_state();
  EXPECT_TRUE(bf::get_saved_sf_state()->slots[0].empty()) << "a fresh instance";
}

TEST_F(SavedDialogFolders, StoredFormHasItsSlotsAtTheirOffsets) {
  bf::SavedSFState state;
  bf::init_saved_sf_state(&state, std::string());
  const std::vector<uint8_t> bytes = bf::pack_saved_sf_state(state);
  ASSERT_EQ(bytes.size(), 904u);
  EXPECT_EQ(bw::platform::LoadBE32(bytes.data()), bf::kSavedStateMagic);
  const size_t offsets[] = {4,   40,  112, 148, 184, 220, 256, 544, 580,
                            616, 652, 688, 724, 760, 796, 832, 868};
  std::vector<bool> used(bytes.size(), false);
  for (size_t i = 0; i < 4; ++i) used[i] = true;
  for (size_t at : offsets) {
    SCOPED_TRACE(at);
    const uint8_t n = bytes[at];
    ASSERT_GE(n, 2);
    EXPECT_EQ(bytes[at + n], ':') << "the volume's name ends with ':'";
    EXPECT_EQ(bw::platform::LoadBE32(&bytes[at + 32]), state.slots[1].directory);
    for (size_t i = at; i < at + 36; ++i) used[i] = true;
  }
  // Slot 11 (offset 508) was empty, so it packs to zeros, as does every
  // byte no slot uses.
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (!used[i]) {
      EXPECT_EQ(bytes[i], 0) << "byte " << i;
    }
  }

  bf::SavedSFState back;
  ASSERT_TRUE(bf::unpack_saved_sf_state(bytes, &back));
  for (int slot : {1, 2, 3, 4, 6, 7, 12, 21})
    EXPECT_EQ(bf::dialog_location_path(back.slots[slot]), bf::dialog_location_path(state.slots[1]));
}

TEST_F(SavedDialogFolders, VolumesThatAreGoneAndEmptySlotsOnRestore) {
  bf::SavedSFState state;
  bf::init_saved_sf_state(&state, std::string());
  std::vector<uint8_t> bytes = bf::pack_saved_sf_state(state);
  // Slot 1 (offset 4) names a volume that is not mounted; slots 5 (112)
  // and 13 (580) were stored empty.
  const std::string gone = "Gone Volume:";
  std::fill(bytes.begin() + 4, bytes.begin() + 36, 0);
  bytes[4] = uint8_t(gone.size());
  std::copy(gone.begin(), gone.end(), bytes.begin() + 5);
  std::fill(bytes.begin() + 112, bytes.begin() + 148, 0);
  std::fill(bytes.begin() + 580, bytes.begin() + 616, 0);
  bf::SavedSFState back;
  back.slots[0] = state.slots[0];
  ASSERT_TRUE(bf::unpack_saved_sf_state(bytes, &back));
  EXPECT_TRUE(back.slots[1].empty());
  EXPECT_EQ(back.slots[5].directory, state.slots[0].directory) << "slot 5 takes slot 0";
  EXPECT_EQ(back.slots[13].directory, state.slots[0].directory) << "slot 13 takes slot 0";
  EXPECT_FALSE(back.slots[2].empty());

  // Another magic or size is not read.
  bytes[0] = 'X';
  bf::SavedSFState untouched;
  EXPECT_FALSE(bf::unpack_saved_sf_state(bytes, &untouched));
  EXPECT_TRUE(untouched.slots[2].empty());
  EXPECT_FALSE(bf::unpack_saved_sf_state(std::vector<uint8_t>(100, 0), &untouched));
}

TEST_F(SavedDialogFolders, TheSettingsFileKeepsThemAndLosesAForeignResource) {
  const std::string path = (bwtest::FreshDir("svsf") / "Settings.rsrc").string();
  TVXFileHolder h;
  CreateVXFile(&h);
  TVXStringUTF8 p;
  p.SetUTF8(path.c_str());
  h->SetPath(p, false);
  ASSERT_EQ(CreateResourceFile(h.get(), 0x72737263, 0x515A5043), kVXNoErr);
  const int16_t file = OpenResFileAtPath(p, kResPermReadWrite, true);
  ASSERT_GT(file, 0);

  bf::SavedSFState state;
  bf::init_saved_sf_state(&state, std::string());
  bf::save_saved_sf_state(&state);
  bf::save_saved_sf_state(&state);  // a second save replaces the first
  TVXResourceMap* map = ResourceMapOf(file);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->CountOf(bf::kSavedStateResourceType), 1);
  bf::SavedSFState back;
  bf::restore_saved_sf_state(&back);
  EXPECT_EQ(back.slots[7].directory, state.slots[7].directory);

  // A resource of that number with another magic is removed; the
  // locations stay as they were.
  TVXResource* r = nullptr;
  ASSERT_EQ(map->Get(bf::kSavedStateResourceType, 0, &r, true), kVXNoErr);
  ASSERT_EQ(map->Remove(r), kVXNoErr);
  r->Release();
  void* data = VXMemMgr::NewPtr(904);
  ASSERT_NE(data, nullptr);
  std::memset(data, 'X', 904);
  auto* foreign = new TVXResource(data, 904, 0, bf::kSavedStateResourceType, TVXString255("x"));
  ASSERT_EQ(map->Add(foreign), kVXNoErr);
  ASSERT_EQ(map->WriteResource(foreign), kVXNoErr);
  foreign->Release();
  bf::SavedSFState kept;
  bf::init_saved_sf_state(&kept, std::string());
  bf::restore_saved_sf_state(&kept);
  EXPECT_EQ(map->CountOf(bf::kSavedStateResourceType), 0);
  EXPECT_EQ(kept.slots[7].directory, state.slots[7].directory);
  CloseResFile(file);
}

TEST_F(SavedDialogFolders, LibraryKindsHaveTheirSlots) {
  const bf::SavedSFState* state = bf::get_saved_sf_state();
  const int16_t expected[] = {-1, 19, 6, 16, 7, 18, 9, 8, 10, 20, 17, -1};
  for (int16_t kind = 0; kind <= 11; ++kind)
    EXPECT_EQ(bf::library_kind_folder_slot(state, kind), expected[kind]) << "kind " << kind;
}

}  // namespace
}  // namespace saved_dialog_folders_test
