// A script's whole round trip: a native document opened and saved under
// another name by the user's commands while the automatic session records,
// the session exported as text, the text imported into a fresh session data
// file, and that file played by the built program in a fresh process. The
// played save must write the very bytes the user's save wrote.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/NativeDocument.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/SessionDataFile.h"
#include "app/scripts/RecordingSessions.h"
#include "app/scripts/ScriptLibrary.h"
#include "app/scripts/ScriptLibraryDialog.h"
#include "app/scripts/ScriptText.h"
#include "app/shell/EventLoop.h"
#include "app/shell/FileCommands.h"
#include "app/shell/Quit.h"
#include "app/shell/Startup.h"
#include "platform/toolbox/file_dialog.h"
#include "rip/PicDB.h"
#include "support/test_env.h"

namespace script_round_trip_test {
namespace {

namespace fs = std::filesystem;
namespace pf = bw::platform;

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A small painted native document at `path`.
void WriteFixture(const fs::path& path) {
  canvas* document = NewPicture(24, 40, path.c_str(), 0x00FFFFFF, false);
  ASSERT_NE(document, nullptr);
  std::vector<uint32_t> row(40);
  for (int32_t y = 0; y < 24; ++y) {
    for (int32_t x = 0; x < 40; ++x)
      row[size_t(x)] = uint32_t((x * 6) << 16 | (y * 10) << 8 | ((x + y) & 1 ? 0x40 : 0xC0));
    ASSERT_TRUE(WritePictureRow(colour_plane_of(document), y, 0, 40, row.data()));
  }
  ASSERT_EQ(bw::fileio::write_riff_document_file(document, path.string(), true, false), 0);
  release_picture(document);
}

TEST(ScriptRoundTrip, APlayedSessionSavesTheSameBytesAsTheUser) {
  const fs::path folder = bwtest::FreshDir("round_trip");
  const fs::path fixture = folder / "fixture.rif";
  const fs::path saved = folder / "saved.rif";
  const fs::path sessions =
      fs::path(std::getenv("XDG_DATA_HOME")) / "brushwerk/Workspaces/Default/Brushwerk Sessions";

  // The user's run: the automatic session records what the commands do.
  Quarn::Brushwerk::enable_feature_for_run("ft_RIFF");
  Quarn::Brushwerk::enable_feature_for_run("Scripting");
  ASSERT_TRUE(InitToolbox());
  ASSERT_TRUE(StartApplication());
  WriteFixture(fixture);
  ASSERT_NE(recording_state().session_stream, nullptr);
  const int16_t session = recording_state().session_stream->session->entry;
  pf::ScriptFileDialogAnswer(pf::FileDialogReply{{fixture.string()}, 0, -1});
  do_file_open();
  ASSERT_NE(get_current_picture(), nullptr);
  pf::ScriptFileDialogAnswer(
      pf::FileDialogReply{{saved.string()}, bw::fileio::kNativeFileType, -1});
  do_file_save_as();
  ASSERT_TRUE(fs::exists(saved));
  LoopGlobals& loop = loop_globals();
  loop.loop_waiting = true;
  EXPECT_TRUE(request_quit());
  loop.loop_waiting = loop.quit_flag = loop.quit_in_progress = false;
  end_application(false);
  reset_feature_set_for_tests();
  pf::reset_file_dialogs_for_tests();

  // The session as text: the user's two commands after the opening state.
  ASSERT_TRUE(open_script_library(sessions.string(), true));
  const fs::path text = folder / "session.txt";
  ASSERT_TRUE(export_library_script(session, text.string()));
  close_script_library();
  // Recorded paths are stored in the colon form.
  auto stored = [](const fs::path& p) {
    std::string s = p.string();
    for (char& c : s) c = c == '/' ? ':' : c;
    return s;
  };
  const std::string script = bwtest::ReadFileBytes(text);
  EXPECT_NE(script.find("\nbrushwerk5_open convert_paths 0 \"" + stored(fixture) + "\"\n"),
            std::string::npos)
      << script;
  EXPECT_NE(script.find("\nsave_as \"" + stored(saved) + "\" type 1 flags "), std::string::npos)
      << script;

  // Into a fresh session data file.
  const fs::path fresh = folder / "fresh.sessions";
  ASSERT_TRUE(create_session_data_file(fresh.string()));
  ASSERT_TRUE(open_script_library(fresh.string(), true));
  ASSERT_GE(import_script_into_library(text.string(), "Round trip", false), 0);
  close_script_library();

  // Played by a fresh process in the folder, whose save writes the file again.
  const std::string users = bwtest::ReadFileBytes(saved);
  ASSERT_FALSE(users.empty());
  fs::remove(saved);
  // One painting thread here, against the user's run with its own count.
  const std::string command = "cd " + Quoted(folder.string()) + " && OMP_NUM_THREADS=1 " +
                              Quoted(bwtest::BrushwerkProgram().string()) + " --headless --home " +
                              Quoted((folder / "home").string()) + " --feature ft_RIFF --script " +
                              Quoted(fresh.string()) + " --quit-when-idle >" +
                              Quoted((folder / "out.txt").string()) + " 2>&1";
  const int status = std::system(command.c_str());
  const std::string output = bwtest::ReadFileBytes(folder / "out.txt");
  ASSERT_TRUE(WIFEXITED(status)) << output;
  ASSERT_EQ(WEXITSTATUS(status), 0) << output;
  const std::string played = bwtest::ReadFileBytes(saved);
  ASSERT_FALSE(played.empty()) << output;
  EXPECT_EQ(played.size(), users.size());
  EXPECT_TRUE(played == users) << "the played save differs from the user's";
}

}  // namespace
}  // namespace script_round_trip_test
