// What a start-up phase and a teardown are, as the area that owns one
// defines it: its trace text, its failure code and its body.
//
// Each area defines the phases and teardowns it owns in its own folder
// (`<area>/Startup<Area>.h|.cpp`, as constant objects); the shell's two
// tables (app/shell/Startup.cpp) put them in the one order start-up and the
// end of the run follow, by number, and hold the rows whose owner has no
// code yet. The bodies run on the main thread, each once per start-up (a
// process may start more than once: tests do).
#pragma once

#include <cstdint>

namespace bw::startup {

// The failure code of a phase whose callee reports its own error: start-up
// ends without a message of its own.
inline constexpr int16_t kSilentFailure = -1;

struct Phase {
  const char* what;  // the trace text: "phase N ran: <what>"
  // The message number of the start-up failure table shown when `run`
  // returns false; 0: the phase cannot fail (its result is not looked at);
  // kSilentFailure: it reported its own error.
  int16_t failure_code;
  bool (*run)();
  // What the phase does beyond `run` and waits for, an owner not built yet
  // ("phase N ran: <what> (waiting for <waiting_for>)"); null: nothing.
  const char* waiting_for = nullptr;
};

// A teardown tolerates a phase that never ran and a singleton never made.
struct Teardown {
  const char* what;
  void (*run)();
};

}  // namespace bw::startup
