#include "platform/web/page_frame.h"
#include "platform/web/reachability.h"
#include "platform/web/web_wiring.h"

void reset_web_for_tests() {
  using namespace bw::platform::web;
  set_page_frame_maker_for_tests(nullptr);
  SetUrlProtocolHandler(nullptr);
  reset_reachability_for_tests();
}
