// Handing a file to the mail launcher: an argument vector, never a shell.
#include "platform/os/mail.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/test_env.h"

namespace {

TEST(MailLauncher, AMissingProgramIsAnErrorNotACrash) {
  bw::platform::set_mail_recording(false);
  EXPECT_EQ(bw::platform::AttachFileToNewMail("/nonexistent/brushwerk-mailer", "/tmp/x.png"),
            ENOENT);
  EXPECT_EQ(bw::platform::AttachFileToNewMail("false", "/tmp/x.png"), ECHILD);
  EXPECT_EQ(bw::platform::AttachFileToNewMail("true", "/tmp/x.png"), 0);
  EXPECT_EQ(bw::platform::AttachFileToNewMail("", "/tmp/x.png"), EINVAL);
}

TEST(MailLauncher, ThePathIsOneArgumentWhateverItHolds) {
  bw::platform::set_mail_recording(false);
  const std::filesystem::path dir = bwtest::FreshDir("mailer");
  const std::filesystem::path out = dir / "args.txt";
  const std::filesystem::path mailer = dir / "mailer";
  bwtest::WriteFileBytes(
      mailer, "#!/bin/sh\nprintf '%s|%s|%s' \"$#\" \"$1\" \"$2\" > '" + out.string() + "'\n");
  ASSERT_EQ(::chmod(mailer.c_str(), 0700), 0);
  const std::string path = "/tmp/My \"best\" 'one'; $(touch x) `y`.png";
  ASSERT_EQ(bw::platform::AttachFileToNewMail(mailer.string(), path), 0);
  EXPECT_EQ(bwtest::ReadFileBytes(out), "2|--attach|" + path);
}

}  // namespace
