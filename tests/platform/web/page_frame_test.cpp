#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/url.h"
#include "platform/toolbox/events.h"
#include "platform/web/page_document.h"
#include "platform/web/page_frame.h"
#include "platform/web/reachability.h"
#include "platform/web/static_page_frame.h"
#include "support/test_env.h"

namespace web = bw::platform::web;
namespace fs = std::filesystem;

namespace {

// The test's own resources folder for as long as it runs.
class PageFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* was = std::getenv("BRUSHWERK_RESOURCES")) saved_ = was;
    resources_ = bwtest::FreshDir("page-frame-resources");
    setenv("BRUSHWERK_RESOURCES", resources_.c_str(), 1);
    bw::platform::set_url_recording(true);
    web::SetUrlProtocolHandler(&record_command);
    commands().clear();
  }
  void TearDown() override {
    setenv("BRUSHWERK_RESOURCES", saved_.c_str(), 1);
    bw::platform::set_url_recording(false);
  }
  static std::vector<std::string>& commands() {
    static std::vector<std::string> c;
    return c;
  }
  static void record_command(const char* url) { commands().push_back(url); }
  static void record_load(const char* address, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(address);
  }
  std::string Page(const std::string& relative, const std::string& body) {
    const fs::path path = resources_ / relative;
    fs::create_directories(path.parent_path());
    bwtest::WriteFileBytes(path,
                           "<html><head><title>t</title></head><body>" + body + "</body></html>");
    return web::FileAddress(path.string());
  }

  fs::path resources_;
  std::string saved_;
};

TEST(PageStatement, ReadsTheTwoFormsAndNothingElse) {
  struct Case {
    const char* text;
    web::PageStatement::Kind kind;
    const char* name;
    const char* value;
  };
  const Case cases[] = {
      {R"(v = "a\"b\\c\nd";)", web::PageStatement::kAssign, "v", "a\"b\\c\nd"},
      {R"(global_x="";)", web::PageStatement::kAssign, "global_x", ""},
      {"  loadImage ( ) ;", web::PageStatement::kCall, "loadImage", ""},
      {"setFrame();", web::PageStatement::kCall, "setFrame", ""},
      {R"(v = "open)", web::PageStatement::kNone, "", ""},
      {R"(v = "a\qb";)", web::PageStatement::kNone, "", ""},
      {R"(v = "a"; w = "b";)", web::PageStatement::kNone, "", ""},
      {"f(1);", web::PageStatement::kNone, "", ""},
      {"1v = \"a\";", web::PageStatement::kNone, "", ""},
      {"alert(document.cookie)", web::PageStatement::kNone, "", ""},
  };
  for (const Case& c : cases) {
    const web::PageStatement st = web::ParsePageStatement(c.text);
    EXPECT_EQ(st.kind, c.kind) << c.text;
    EXPECT_EQ(st.name, c.name) << c.text;
    EXPECT_EQ(st.value, c.value) << c.text;
  }
}

TEST(PageDocument, ChangesElementsByIdAndLeavesMissingOnesAlone) {
  web::PageDocument page;
  ASSERT_TRUE(page.Parse(
      R"(<html><body><select id="mru"/><input id="c" type="checkbox"/><div id="d">old</div></body></html>)"));
  page.AddSelectOption("mru", "a < b");
  page.AddSelectOption("nowhere", "x");
  page.SetChecked("c", true);
  EXPECT_STREQ(page.ElementById("c").attribute("checked").value(), "checked");
  page.SetChecked("c", false);
  EXPECT_TRUE(page.ElementById("c").attribute("checked").empty());
  EXPECT_TRUE(page.SetInnerHTML("d", "one <b>two</b> &amp; three"));
  EXPECT_FALSE(page.SetInnerHTML("nowhere", "x"));
  // A fragment that does not parse leaves the element as it was.
  EXPECT_FALSE(page.SetInnerHTML("d", "<b>unclosed"));
  const std::string html = page.LayoutHtml(nullptr);
  EXPECT_NE(html.find("<option>a &lt; b</option>"), std::string::npos) << html;
  EXPECT_NE(html.find(R"(<div id="d">one <b>two</b> &amp; three</div>)"), std::string::npos)
      << html;
  // An empty element keeps its end tag, a void one has none.
  EXPECT_NE(html.find("<input id=\"c\" type=\"checkbox\">"), std::string::npos) << html;
  EXPECT_EQ(html.find("</input>"), std::string::npos) << html;
}

TEST(PageDocument, APageThatIsNotWellFormedIsEmptyAndSaysWhere) {
  web::PageDocument page;
  EXPECT_FALSE(page.Parse("<html><body><p>open</body></html>"));
  EXPECT_TRUE(page.empty());
  EXPECT_NE(page.error().find("at byte"), std::string::npos);
}

TEST(PageAddresses, ResolveAgainstTheirPage) {
  struct Case {
    const char* base;
    const char* relative;
    const char* resolved;
  };
  const Case cases[] = {
      {"file:///r/W/Left.html", "?lang=English", "file:///r/W/Left.html?lang=English"},
      {"file:///r/W/Left.html?lang=x", "?lang=y", "file:///r/W/Left.html?lang=y"},
      {"file:///r/W/Left.html", "Tips/a b.html", "file:///r/W/Tips/a%20b.html"},
      {"file:///r/W/Left.html", "../About/x.html?q=1", "file:///r/About/x.html?q=1"},
      {"file:///r/W/Left.html", "brushwerk://new/", "brushwerk://new/"},
      {"file:///r/W/Left.html", "#top", "file:///r/W/Left.html#top"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(web::ResolveAddress(c.base, c.relative), c.resolved) << c.relative;
  EXPECT_EQ(web::PathOfFileAddress("file:///a%20b/c.html?lang=x#y"), "/a b/c.html");
  EXPECT_EQ(web::PathOfFileAddress("file://elsewhere/c.html"), "");
  EXPECT_EQ(web::PathOfFileAddress("http://host/c.html"), "");
}

TEST_F(PageFrameTest, OnlyPagesOfTheResourcesFolderSendCommands) {
  const std::string local = Page("W/Left.html", "");
  const fs::path outside = bwtest::FreshDir("elsewhere") / "page.html";
  struct Case {
    std::string page;
    const char* href;
    bool new_window;
    web::LinkOutcome outcome;
  };
  const Case cases[] = {
      {local, "brushwerk://new/", false, web::LinkOutcome::kCommand},
      // The scheme in capitals still reaches the handler.
      {local, "BRUSHWERK://open/x", false, web::LinkOutcome::kCommand},
      {web::FileAddress(outside.string()), "brushwerk://exit/", false, web::LinkOutcome::kRefused},
      {web::FileAddress((resources_ / ".." / "x.html").string()), "brushwerk://exit/", false,
       web::LinkOutcome::kRefused},
      {"http://example.com/page.html", "brushwerk://exit/", false, web::LinkOutcome::kRefused},
      {local, "https://example.com/", false, web::LinkOutcome::kExternal},
      {local, "Other.html", true, web::LinkOutcome::kExternal},
      {local, "", false, web::LinkOutcome::kIgnored},
  };
  web::StaticPageFrame frame({0, 0, 50, 50}, false);
  for (const Case& c : cases)
    EXPECT_EQ(web::FollowLink(frame, c.page, c.href, c.new_window), c.outcome) << c.href;
  EXPECT_EQ(commands(), (std::vector<std::string>{"brushwerk://new/", "BRUSHWERK://open/x"}));
  EXPECT_EQ(
      bw::platform::recorded_urls(),
      (std::vector<std::string>{"https://example.com/", web::ResolveAddress(local, "Other.html")}));
}

TEST_F(PageFrameTest, APressFollowsWhatLiesUnderIt) {
  const std::string address = Page(
      "W/Left.html",
      R"(<div style="height:20px"><a href="brushwerk://new/" style="display:block;height:20px">New</a></div>)"
      R"(<select id="mru" data-command="brushwerk://mru/" style="height:40px"/>)"
      R"(<div style="height:20px"><input id="showCheck" type="checkbox" data-command="brushwerk://check/"/></div>)");
  web::StaticPageFrame frame({0, 0, 200, 200}, false);
  ASSERT_NE(frame.window(), nullptr);
  std::vector<std::string> loads;
  frame.SetLoadNotification(&record_load, &loads);
  frame.Load(address + "?lang=English", false);
  EXPECT_EQ(loads, (std::vector<std::string>{address + "?lang=English"}));
  frame.AddSelectOption("mru", "Recent");
  frame.AddSelectOption("mru", "one.png");
  // body margin 8: the link at 8..28, the select's options from 28 (two
  // rows of about 17 pixels), the checkbox below the select.
  EXPECT_EQ(frame.PressAt(20, 15), web::LinkOutcome::kCommand);
  EXPECT_EQ(frame.PressAt(20, 50), web::LinkOutcome::kCommand);
  EXPECT_EQ(frame.PressAt(12, 74), web::LinkOutcome::kCommand);
  EXPECT_EQ(frame.PressAt(12, 74), web::LinkOutcome::kCommand);
  EXPECT_EQ(frame.PressAt(150, 190), web::LinkOutcome::kIgnored);
  EXPECT_EQ(commands(),
            (std::vector<std::string>{"brushwerk://new/", "brushwerk://mru/1",
                                      "brushwerk://check/true", "brushwerk://check/false"}));
}

TEST_F(PageFrameTest, PageFunctionsReadThePageVariables) {
  const std::string left =
      Page("W/WebLeft.html", R"(<div id="frame">none yet</div><p id="version"/>)"
                             R"(<img id="glory-first"/><img id="glory"/>)");
  const std::string tip = Page("offlineTips/Tip1.html", "<p>Tip <b>one</b></p>");
  web::StaticPageFrame frame({0, 0, 100, 300}, false);
  std::vector<std::string> loads;
  frame.SetLoadNotification(&record_load, &loads);
  frame.Load(left, false);
  EXPECT_TRUE(frame.EvaluateScript(R"(global_left_frame = ")" + tip + R"(";)"));
  EXPECT_TRUE(frame.EvaluateScript("setLeftFrame();"));
  EXPECT_EQ(loads, (std::vector<std::string>{left, tip}));
  std::string html = frame.document().LayoutHtml(nullptr);
  EXPECT_NE(html.find("<div id=\"frame\"><p>Tip <b>one</b></p></div>"), std::string::npos) << html;
  // An address of the web is never fetched and reports no load.
  EXPECT_TRUE(frame.EvaluateScript(R"(global_left_frame = "http://example.com/x";)"));
  EXPECT_TRUE(frame.EvaluateScript("setLeftFrame();"));
  EXPECT_EQ(loads.size(), 2u);

  EXPECT_TRUE(frame.EvaluateScript(R"(global_version = "1.0 <beta>";)"));
  EXPECT_TRUE(frame.EvaluateScript("reloadCopyright();"));
  EXPECT_TRUE(frame.EvaluateScript(R"(global_glory_index = "-1";)"));
  EXPECT_TRUE(frame.EvaluateScript("loadImage();"));
  html = frame.document().LayoutHtml(nullptr);
  EXPECT_NE(html.find("<p id=\"version\">1.0 &lt;beta&gt;</p>"), std::string::npos) << html;
  EXPECT_NE(html.find("<img id=\"glory\" hidden=\"hidden\">"), std::string::npos) << html;
  EXPECT_FALSE(frame.EvaluateScript("unknownFunction();"));
}

TEST_F(PageFrameTest, APageIsDrawnIntoItsWindow) {
  const std::string address =
      Page("W/Left.html", R"(<div style="background-color:#ff0000;height:30px"></div>)");
  web::StaticPageFrame frame({0, 0, 100, 100}, false);
  frame.Load(address, false);
  ASSERT_NE(frame.surface(), nullptr);
  EXPECT_EQ(frame.surface()->pixel(50, 20) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(frame.surface()->pixel(50, 60) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(frame.laid_out_height(), 46);
  // A file that is not there shows an empty page, still reported loaded.
  std::vector<std::string> loads;
  frame.SetLoadNotification(&record_load, &loads);
  frame.Load(web::FileAddress((resources_ / "missing.html").string()), false);
  EXPECT_EQ(frame.surface()->pixel(50, 20) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(loads.size(), 1u);
}

// A checked checkbox shows a tick in its white box, not a filled square.
TEST_F(PageFrameTest, ACheckedCheckboxShowsATick) {
  const std::string address = Page(
      "W/Left.html", R"(<input id="c" type="checkbox" checked="checked" style="display:block"/>)");
  web::StaticPageFrame frame({0, 0, 100, 100}, false);
  frame.Load(address, false);
  ASSERT_NE(frame.surface(), nullptr);
  // The box's inside starts at the body margin 8 plus its 1-pixel border.
  const auto at = [&frame](int32_t x, int32_t y) {
    return frame.surface()->pixel(9 + x, 9 + y) & 0xFFFFFF;
  };
  EXPECT_EQ(at(8, 8), 0xFFFFFFu) << "away from the tick the box stays white";
  EXPECT_EQ(at(1, 1), 0xFFFFFFu);
  EXPECT_LT(at(4, 8) & 0xFF, 0x80u) << "the tick";
  frame.SetElementChecked("c", false);
  EXPECT_EQ(at(4, 8), 0xFFFFFFu) << "unchecked: empty";
}

struct Reports {
  std::vector<std::pair<int, bool>> seen;
};
void note_report(bool reachable, void* context) {
  auto* r = static_cast<std::pair<Reports*, int>*>(context);
  r->first->seen.push_back({r->second, reachable});
}

TEST(Reachability, ReportsOnceFromTheLoopAndOnlyToTheNewestWatch) {
  Reports reports;
  std::pair<Reports*, int> first{&reports, 1}, second{&reports, 2};
  bool started = false;
  EXPECT_TRUE(web::WatchHostReachability("www.example.com", &note_report, &started, &first));
  EXPECT_TRUE(started);
  EXPECT_TRUE(web::WatchHostReachability("www.example.com", &note_report, &started, &second));
  EXPECT_TRUE(reports.seen.empty());
  bw::platform::fire_due_event_loop_timers();
  EXPECT_EQ(reports.seen, (std::vector<std::pair<int, bool>>{{2, false}}));
  bw::platform::fire_due_event_loop_timers();
  EXPECT_EQ(reports.seen.size(), 1u);

  web::set_hosts_reachable_for_tests(true);
  EXPECT_TRUE(web::WatchHostReachability("h", &note_report, &started, &first));
  bw::platform::fire_due_event_loop_timers();
  EXPECT_EQ(reports.seen.back(), (std::pair<int, bool>{1, true}));
  EXPECT_FALSE(web::WatchHostReachability("", &note_report, &started, &first));
}

}  // namespace
