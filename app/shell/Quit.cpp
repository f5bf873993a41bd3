#include "app/shell/Quit.h"

#include "app/document/compositing/ThreadScratch.h"
#include "app/shell/EventLoop.h"
#include "app/shell/LoopSeams.h"
#include "app/shell/Startup.h"

bool request_quit() {
  LoopGlobals& g = loop_globals();
  // A quit chosen inside a nested loop (a long operation) waits.
  if (!g.loop_waiting) return false;
  if (g.quit_in_progress) {
    g.quit_flag = true;
    return true;
  }
  auto busy = bw::seams::current<ShellViewServices>().is_drawing_busy;
  if (busy != nullptr && busy()) return false;
  // The documents and settings are saved by their owners as they land; the
  // working state of the run goes now.
  free_thread_scratch();
  if (shell_globals().tablet != nullptr) close_tablet();
  g.quit_in_progress = true;
  g.quit_flag = true;
  return true;
}
