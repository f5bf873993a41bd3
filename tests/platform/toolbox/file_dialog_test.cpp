// The scripted file dialogs: which pop-up item a reply chose, and sheets.
#include "platform/toolbox/file_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace bp = bw::platform;

namespace file_dialog_test {
namespace {

constexpr uint32_t kJpeg = 0x4A504547, kTiff = 0x54494646;

TEST(FileDialogReplies, TheItemChosenInEachPopup) {
  bp::FileDialogRequest request;
  request.selected_type = kJpeg;
  request.choices.resize(3);
  request.choices[0].type = kTiff;
  request.choices[1].type = kJpeg;
  request.choices[2].type = kJpeg;
  struct Case {
    uint32_t type;
    int16_t choice;
    std::vector<int16_t> choices;
    std::vector<int16_t> want;  // popups 0, 1, 2 and one past them
  } cases[] = {
      // The short form answers the first pop-up of the chosen type only.
      {0, 3, {}, {-1, 3, -1, -1}},
      {kTiff, 2, {}, {2, -1, -1, -1}},
      {0x504E4766, 2, {}, {-1, -1, -1, -1}},
      // A full list wins over the short form; a short list leaves the rest.
      {0, 3, {4, 0}, {4, 0, -1, -1}},
  };
  for (const Case& c : cases) {
    bp::FileDialogReply reply;
    reply.type = c.type;
    reply.choice = c.choice;
    reply.choices = c.choices;
    for (size_t i = 0; i < c.want.size(); ++i)
      EXPECT_EQ(bp::ChosenItem(request, reply, i), c.want[i]) << c.type << " pop-up " << i;
  }
}

TEST(FileDialogSheets, EndAtOnceHeadlessAndSayWhenNoneCanBeShown) {
  std::vector<bp::FileDialogOutcome> ended;
  auto done = [&ended](bp::FileDialogOutcome outcome, const bp::FileDialogReply&) {
    ended.push_back(outcome);
  };
  bp::FileDialogRequest request;
  request.kind = bp::FileDialogKind::kChooseFolder;
  bp::FileDialogReply chosen;
  chosen.paths = {"/a"};
  bp::ScriptFileDialogAnswer(chosen);
  bp::ScriptFileDialogAnswer(std::nullopt);
  for (int i = 0; i < 3; ++i) bp::RunFileDialogSheet(request, done);
  EXPECT_EQ(ended, (std::vector<bp::FileDialogOutcome>{bp::FileDialogOutcome::kChosen,
                                                       bp::FileDialogOutcome::kCancelled,
                                                       bp::FileDialogOutcome::kUnavailable}));
}

// A queued answer comes before an installed dialog, which answers once
// the script has none left.
TEST(FileDialogScripts, AQueuedAnswerComesBeforeTheInstalledDialog) {
  bp::SetFileDialog([](const bp::FileDialogRequest&, bp::FileDialogReply* reply) {
    reply->paths = {"/from/dialog"};
    return bp::FileDialogOutcome::kChosen;
  });
  bp::FileDialogReply scripted;
  scripted.paths = {"/from/script"};
  bp::ScriptFileDialogAnswer(scripted);
  bp::ScriptFileDialogAnswer(std::nullopt);
  bp::FileDialogRequest request;
  std::vector<std::pair<bp::FileDialogOutcome, std::string>> got;
  for (int i = 0; i < 3; ++i) {
    bp::FileDialogReply reply;
    const bp::FileDialogOutcome outcome = bp::RunFileDialog(request, &reply);
    got.emplace_back(outcome, reply.paths.empty() ? "" : reply.paths.front());
  }
  EXPECT_EQ(got, (std::vector<std::pair<bp::FileDialogOutcome, std::string>>{
                     {bp::FileDialogOutcome::kChosen, "/from/script"},
                     {bp::FileDialogOutcome::kCancelled, ""},
                     {bp::FileDialogOutcome::kChosen, "/from/dialog"}}));
}

}  // namespace
}  // namespace file_dialog_test
