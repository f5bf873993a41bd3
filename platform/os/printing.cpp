#include "platform/os/printing.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace bw::platform {
namespace {

struct PrintingState {
  bool session = false;
  int32_t session_error = 0;
  PrintDialogRunner runner = nullptr;
};

PrintingState& printing_state() {
  static PrintingState s;
  return s;
}

// Runs argv with stdin from /dev/null, stdout into `output` (when given) and
// stderr discarded. Everything the child needs is made before fork.
int RunProgram(const std::vector<std::string>& args, int timeout_seconds, std::string* output) {
  if (args.empty()) return -1;
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipe_fds[2] = {-1, -1};
  if (output != nullptr && ::pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
  const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (devnull < 0) {
    if (output != nullptr) {
      ::close(pipe_fds[0]);
      ::close(pipe_fds[1]);
    }
    return -1;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(devnull);
    if (output != nullptr) {
      ::close(pipe_fds[0]);
      ::close(pipe_fds[1]);
    }
    return -1;
  }
  if (child == 0) {
    ::dup2(devnull, STDIN_FILENO);
    ::dup2(output != nullptr ? pipe_fds[1] : devnull, STDOUT_FILENO);
    ::dup2(devnull, STDERR_FILENO);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(devnull);
  if (output != nullptr) {
    ::close(pipe_fds[1]);
    ::fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  int status = 0;
  bool done = false;
  while (!done) {
    if (output != nullptr) {
      char buffer[4096];
      ssize_t n;
      while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0)
        output->append(buffer, size_t(n));
    }
    const pid_t r = ::waitpid(child, &status, WNOHANG);
    if (r == child) {
      done = true;
    } else if (r < 0 && errno != EINTR) {
      break;
    } else if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(child, SIGKILL);
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      if (output != nullptr) ::close(pipe_fds[0]);
      return -1;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  if (output != nullptr) {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) output->append(buffer, size_t(n));
    ::close(pipe_fds[0]);
  }
  if (!done || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool ProgramOnPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::string list = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= list.size()) {
    const size_t end = std::min(list.find(':', start), list.size());
    const std::string dir = list.substr(start, end - start);
    if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

const std::vector<PaperSize>& PaperSizes() {
  // Quarter-inch margins on the sides and top, a little more at the bottom,
  // as most desktop printers have.
  static const std::vector<PaperSize> papers = {
      {"Letter", 612, 792, 18, 18, 18, 18},   {"Legal", 612, 1008, 18, 18, 18, 18},
      {"Tabloid", 792, 1224, 18, 18, 18, 18}, {"A3", 841.89, 1190.55, 18, 18, 18, 18},
      {"A4", 595.28, 841.89, 18, 18, 18, 18}, {"A5", 419.53, 595.28, 18, 18, 18, 18},
  };
  return papers;
}

const PaperSize* FindPaperSize(const std::string& name) {
  for (const PaperSize& p : PaperSizes())
    if (name == p.name) return &p;
  return nullptr;
}

namespace {

// The paper and its margins as this format turns them, in points.
struct TurnedPaper {
  double width, height, left, top, right, bottom;
};

TurnedPaper turned_paper(const PageFormat& f) {
  const PaperSize* p = FindPaperSize(f.paper);
  if (p == nullptr) p = &PaperSizes().front();
  if (f.orientation != 2)
    return {p->width, p->height, p->margin_left, p->margin_top, p->margin_right, p->margin_bottom};
  // Turned a quarter: the top margin goes to the left, and so on round.
  return {p->height, p->width, p->margin_bottom, p->margin_left, p->margin_top, p->margin_right};
}

}  // namespace

PrintRect PageFormat::PaperRect() const {
  const TurnedPaper t = turned_paper(*this);
  return PrintRect{-t.top * vres / 72.0, -t.left * hres / 72.0, (t.height - t.top) * vres / 72.0,
                   (t.width - t.left) * hres / 72.0};
}

PrintRect PageFormat::PrintableRect() const {
  const TurnedPaper t = turned_paper(*this);
  return PrintRect{0, 0, (t.height - t.top - t.bottom) * vres / 72.0,
                   (t.width - t.left - t.right) * hres / 72.0};
}

bool PrintSessionExists() {
  return printing_state().session;
}

bool BeginPrintSession() {
  PrintingState& s = printing_state();
  if (s.session) return false;
  s.session = true;
  s.session_error = 0;
  return true;
}

void EndPrintSession() {
  printing_state().session = false;
  printing_state().session_error = 0;
}

int32_t PrintSessionError() {
  return printing_state().session_error;
}

void SetPrintSessionError(int32_t error) {
  printing_state().session_error = error;
}

void SetPrintDialogRunner(PrintDialogRunner runner) {
  printing_state().runner = runner;
}

int RunPrintDialog(PrintDialogKind kind, PageFormat& format, PrintSettings& settings) {
  PrintDialogRunner runner = printing_state().runner;
  return runner != nullptr ? runner(kind, format, settings) : -1;
}

bool PrintDialogAvailable() {
  return printing_state().runner != nullptr;
}

std::vector<std::string> SessionDocumentFormats() {
  return {"application/postscript", "application/pdf"};
}

std::vector<std::string> ListPrinters() {
  std::vector<std::string> out;
  if (!ProgramOnPath("lpstat")) return out;
  std::string text;
  if (RunProgram({"lpstat", "-e"}, 10, &text) != 0) return out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) out.push_back(line);
    start = end + 1;
  }
  return out;
}

std::optional<double> PrinterMaxResolution(const std::string& printer) {
  if (printer.empty() || printer[0] == '-' || !ProgramOnPath("lpoptions")) return std::nullopt;
  std::string text;
  if (RunProgram({"lpoptions", "-p", printer, "-l"}, 10, &text) != 0) return std::nullopt;
  // "Resolution/Output Resolution: 300dpi *600dpi 1200x600dpi"
  const size_t at = text.find("Resolution/");
  if (at == std::string::npos) return std::nullopt;
  const size_t colon = text.find(':', at), end = text.find('\n', at);
  if (colon == std::string::npos || (end != std::string::npos && colon > end)) return std::nullopt;
  double best = 0;
  const std::string choices =
      text.substr(colon + 1, end == std::string::npos ? std::string::npos : end - colon - 1);
  for (size_t i = 0; i < choices.size();) {
    while (i < choices.size() && (choices[i] < '0' || choices[i] > '9')) ++i;
    double v = 0;
    bool any = false;
    while (i < choices.size() && choices[i] >= '0' && choices[i] <= '9') {
      v = v * 10 + (choices[i++] - '0');
      any = true;
    }
    // "1200x600dpi": the smaller figure limits both directions.
    if (any && i < choices.size() && choices[i] == 'x') {
      ++i;
      double v2 = 0;
      while (i < choices.size() && choices[i] >= '0' && choices[i] <= '9')
        v2 = v2 * 10 + (choices[i++] - '0');
      v = std::min(v, v2);
    }
    if (any && v > best) best = v;
  }
  if (best <= 0) return std::nullopt;
  return best;
}

std::optional<std::vector<std::string>> PrinterDocumentFormats(const std::string& printer) {
  if (!ProgramOnPath("lp")) return std::nullopt;
  for (const std::string& p : ListPrinters())
    if (p == printer) return std::vector<std::string>{"application/postscript", "application/pdf"};
  return std::nullopt;
}

int SendFileToPrinter(const std::string& printer, const std::string& title,
                      const std::string& path) {
  // A printer name that looks like an option is refused rather than passed.
  if (printer.empty() || printer[0] == '-') return EINVAL;
  if (!ProgramOnPath("lp")) return ENOENT;
  const std::string name = title.empty() ? std::string("Untitled") : title;
  return RunProgram({"lp", "-d", printer, "-t", name, "--", path}, 60, nullptr);
}

int RunProgramAndWait(const std::vector<std::string>& argv, int timeout_seconds) {
  return RunProgram(argv, timeout_seconds, nullptr);
}

int ConvertPostScriptToPdf(const std::string& ps_path, const std::string& pdf_path,
                           int timeout_seconds) {
  if (ps_path.empty() || pdf_path.empty() || !ProgramOnPath("gs")) return -1;
  // Ghostscript reads "%" in an output name as a page-number format.
  std::string output;
  for (char c : pdf_path) {
    output += c;
    if (c == '%') output += '%';
  }
  const int status = RunProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                                 "-sOutputFile=" + output, "--", ps_path},
                                timeout_seconds, nullptr);
  if (status != 0) {
    ::unlink(pdf_path.c_str());
    return -1;
  }
  struct stat st {};
  return ::stat(pdf_path.c_str(), &st) == 0 && st.st_size > 0 ? 0 : -1;
}

void reset_printing_for_tests() {
  printing_state() = PrintingState{};
}

}  // namespace bw::platform
