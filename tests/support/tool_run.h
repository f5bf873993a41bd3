// Runs one of the command-line programs built beside brushwerk as a user
// runs it, from a shell: its exit status, standard output and standard
// error; and the output of an outside tool.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/test_env.h"

namespace bwtest {

struct ToolRun {
  int status = -1;
  std::string out, err;
};

// `s` as one word of the shell.
inline std::string shell_quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// What a shell command writes on its standard output (an outside tool's).
inline std::string command_output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> buffer;
  for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
    out.append(buffer.data(), n);
  ::pclose(pipe);
  return out;
}

// `arguments` are put after the program's path as they are (quote them).
inline ToolRun run_tool(const std::string& program, const std::string& arguments) {
  const std::filesystem::path err = FreshDir(program + "_err") / "stderr.txt";
  const std::string command = shell_quoted((BrushwerkProgram().parent_path() / program).string()) +
                              " " + arguments + " 2>" + shell_quoted(err.string());
  ToolRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer;
  for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
    run.out.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = ReadFileBytes(err);
  return run;
}

}  // namespace bwtest
