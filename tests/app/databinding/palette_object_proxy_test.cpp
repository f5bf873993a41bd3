#include "app/databinding/PaletteObjectProxy.h"

#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/databinding_wiring.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/os/seams.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace db = Quarn::Brushwerk::DataBinding;
using QrnPref::Detail::BadConversion;

namespace {

struct Command {
  std::string name;
  db::PaletteValueObject* sender;
  int32_t menu;
  int16_t modifiers;
};

// What the recording services were asked.
struct Calls {
  std::vector<Command> commands;
  std::vector<std::tuple<bool, int16_t, db::PaletteValueObject*>> registrations;
  std::vector<int16_t> toolIds;
  std::vector<std::string> toolNames;
};
Calls* g_calls = nullptr;

std::string FromPascal(const unsigned char* p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

void InstallRecordingServices() {
  bw::seams::install(
      db::MenuCommandServices{[](const unsigned char* name, db::PaletteValueObject* sender,
                                 int32_t menu, int16_t modifiers) {
        g_calls->commands.push_back({FromPascal(name), sender, menu, modifiers});
      }});
  bw::seams::install(db::LegacyDataSourceIdServices{
      [](const char* name) -> int16_t { return std::string(name) == "CAT" ? 7 : -1; },
      [](bool add, int16_t id, db::PaletteValueObject* o) {
        g_calls->registrations.emplace_back(add, id, o);
      }});
  // Command held, as the last pointer event left the event queue.
  bw::platform::PointerEvent move;
  move.kind = bw::platform::kMouseMoved;
  move.modifiers = 0x0100;
  bw::platform::PostPointerEvent(move);
  bw::platform::EventRecord event;
  bw::platform::wait_next_event(bw::platform::kEveryEvent, 0, nullptr, &event);
  bw::seams::install(db::ToolDoubleClickServices{
      [](int16_t n) { g_calls->toolIds.push_back(n); },
      [](const unsigned char* n) { g_calls->toolNames.push_back(FromPascal(n)); }});
}

class ProxyCounter : public db::IDataListener {
 public:
  void OnDataChanged(db::IDataSource*) override { ++calls; }
  int calls = 0;
};

struct ProxyTest : ::testing::Test {
  void SetUp() override {
    Reset();
    g_calls = &calls;
    install_databinding_services();
    InstallRecordingServices();
  }
  void TearDown() override {
    Reset();
    g_calls = nullptr;
  }
  static void Reset() {
    db::reset_event_proxy_set_for_tests();
    db::reset_declared_data_sources_for_tests();
    db::reset_data_source_registry_for_tests();
    db::reset_event_responder_registry_for_tests();
    db::reset_palette_services_for_tests();
  }
  db::IDataSource* Get(const std::string& name) {
    return db::FindOrCreateDataSource(db::GetDataSourceCollection(), name);
  }
  static db::_PaletteObjectProxy* ProxyOf(db::IDataSource* s) {
    auto* p = dynamic_cast<db::IProxyDataSource*>(s);
    return p != nullptr ? p->GetProxiedObject() : nullptr;
  }
  Calls calls;
};

}  // namespace

TEST_F(ProxyTest, DeclarationWithCategoryAndFunctionRunsTheCommandOnceAndOnChanges) {
  const std::string declaration = "proxy<bool> update-category='CAT' function='Cmd' default=1;";
  db::IDataSource* source = Get(declaration);
  auto* flag = dynamic_cast<db::ProxyDataSource<bool>*>(source);
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ(flag->GetName(), "ds-proxy-CAT-Cmd");
  EXPECT_EQ(db::GetDataSourceCollection()->Find("ds-proxy-CAT-Cmd"), flag);
  EXPECT_TRUE(flag->GetValue());
  EXPECT_EQ(db::GetProxyDataSourceSet()->count(source), 1u);

  db::_PaletteObjectProxy* proxy = ProxyOf(source);
  ASSERT_NE(proxy, nullptr);
  ASSERT_EQ(calls.commands.size(), 1u);
  EXPECT_EQ(calls.commands[0].name, "Cmd");
  EXPECT_EQ(calls.commands[0].sender, static_cast<db::PaletteValueObject*>(proxy));
  EXPECT_EQ(calls.commands[0].menu, 0);
  EXPECT_EQ(calls.commands[0].modifiers, 0x0100);
  ASSERT_EQ(calls.registrations.size(), 1u);
  EXPECT_EQ(calls.registrations[0],
            std::make_tuple(true, int16_t{7}, static_cast<db::PaletteValueObject*>(proxy)));

  EXPECT_EQ(Get(declaration), source);
  EXPECT_EQ(calls.commands.size(), 1u);

  // The older layer publishes under the id; the source's followers hear it.
  ProxyCounter follower;
  source->AddListener(&follower, false);
  proxy->SetBoolValue(false, 99);
  EXPECT_FALSE(flag->GetValue());
  EXPECT_EQ(follower.calls, 1);
  EXPECT_EQ(calls.commands.size(), 2u);
  proxy->SetBoolValue(false, 0);  // no change, no command
  EXPECT_EQ(calls.commands.size(), 2u);
}

TEST_F(ProxyTest, CategoryWithoutFunctionListensToNothingAndDiesWithItsLastListener) {
  db::IDataSource* source = Get("proxy<short> update-category='CAT' default=4;");
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(db::GetDataSourceCollection()->Find("ds-proxy-CAT-"),
            dynamic_cast<db::INamedDataSource*>(source));
  db::_PaletteObjectProxy* proxy = ProxyOf(source);
  EXPECT_EQ(proxy->GetShortValue(), 4);
  EXPECT_TRUE(calls.commands.empty());
  proxy->SetShortValue(5, 0);
  EXPECT_TRUE(calls.commands.empty());

  ProxyCounter outside;
  source->AddListener(&outside, false);
  source->RemoveListener(&outside);
  EXPECT_EQ(db::GetDataSourceCollection()->Find("ds-proxy-CAT-"), nullptr);
  EXPECT_TRUE(db::GetProxyDataSourceSet()->empty());
  ASSERT_EQ(calls.registrations.size(), 2u);
  EXPECT_EQ(calls.registrations[1],
            std::make_tuple(false, int16_t{7}, static_cast<db::PaletteValueObject*>(proxy)));
}

TEST_F(ProxyTest, KindsAndTheirValueInterface) {
  auto* half = ProxyOf(Get("proxy<Fixed> update-category='X' default=0.5;"));
  ASSERT_NE(half, nullptr);
  EXPECT_TRUE(half->HasFixedValue());
  EXPECT_FALSE(half->HasShortValue());
  EXPECT_FALSE(half->HasBoolValue());
  EXPECT_FALSE(half->HasStringValue());
  EXPECT_EQ(half->GetFixedValue(), 32768);
  EXPECT_EQ(half->GetShortValue(), 0);
  half->SetShortValue(3, 0);  // another type: nothing
  EXPECT_EQ(half->GetFixedValue(), 32768);

  // No default part: 0 of the kind; the command still runs once.
  EXPECT_EQ(ProxyOf(Get("proxy<Fixed> function='F';"))->GetFixedValue(), 0);
  auto* zeroText =
      dynamic_cast<db::DataSource<TVXStringUTF8>*>(Get("proxy<pascal_string> function='G';"));
  ASSERT_NE(zeroText, nullptr);
  EXPECT_EQ(zeroText->GetValue(), TVXStringUTF8("0"));
  EXPECT_EQ(calls.commands.size(), 2u);

  db::IDataSource* text = Get("proxy<pascal_string> update-category='T' default=abc;");
  db::_PaletteObjectProxy* proxy = ProxyOf(text);
  ProxyCounter follower;
  text->AddListener(&follower, false);
  unsigned char buffer[256] = {0};
  proxy->GetStringValue(buffer);
  EXPECT_EQ(FromPascal(buffer), "abc");
  proxy->SetStringValue(reinterpret_cast<const unsigned char*>("\x03"
                                                               "abc"),
                        0);
  EXPECT_EQ(follower.calls, 0);
  proxy->SetStringValue(reinterpret_cast<const unsigned char*>("\x03"
                                                               "xyz"),
                        0);
  EXPECT_EQ(follower.calls, 1);
  EXPECT_EQ(dynamic_cast<db::DataSource<TVXStringUTF8>*>(text)->GetValue(), TVXStringUTF8("xyz"));
}

TEST_F(ProxyTest, DeclarationsThatMakeNothing) {
  // The wiring's own sources (the shared formatters) are there already.
  const size_t wired = db::GetDataSourceCollection()->Count();
  for (const char* text :
       {"proxy<bool> default=1;", "xproxy<bool> function='a';", "proxy<int> function='a';",
        "proxy function='a';", "proxy<bool> function='  ';"}) {
    EXPECT_EQ(Get(text), nullptr) << text;
  }
  EXPECT_THROW(Get("proxy<short> function='a' default=40000;"), BadConversion);
  EXPECT_THROW(Get("proxy<bool> function='b' default=maybe;"), BadConversion);
  EXPECT_EQ(db::GetDataSourceCollection()->Count(), wired);
  EXPECT_TRUE(db::GetProxyDataSourceSet()->empty());
  EXPECT_TRUE(calls.commands.empty());
}

TEST_F(ProxyTest, FunctionNamesAreCutAt255Bytes) {
  const std::string longName(300, 'x');
  db::IDataSource* source = Get("proxy<bool> function='" + longName + "';");
  ASSERT_NE(source, nullptr);
  ASSERT_EQ(calls.commands.size(), 1u);
  EXPECT_EQ(calls.commands[0].name, std::string(255, 'x'));
}

TEST_F(ProxyTest, EventProxiesAreSharedByFunctionAndRunTheCommandOnClick) {
  db::IEventResponder* first = db::FindResponderByName(nullptr, "proxy: function='Toggle Lock';");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetName(), "event-proxy-Toggle Lock");
  EXPECT_EQ(db::GetEventResponderRegistry()->Find("event-proxy-Toggle Lock"), first);
  EXPECT_EQ(db::FindResponderByName(nullptr, "proxy<x> other='1' function=' Toggle Lock ';"),
            first);
  EXPECT_EQ(db::GetEventProxySet()->size(), 1u);
  EXPECT_EQ(db::FindResponderByName(nullptr, "proxy function='   ';"), nullptr);
  EXPECT_EQ(db::FindResponderByName(nullptr, "proxy no function"), nullptr);

  db::EventClick click;
  EXPECT_TRUE(db::AttachResponderByName(nullptr, "proxy: function='Toggle Lock';", &click));
  click.Fire(nullptr);
  ASSERT_EQ(calls.commands.size(), 1u);
  EXPECT_EQ(calls.commands[0].name, "Toggle Lock");

  auto* proxy = dynamic_cast<db::_PaletteObjectProxy*>(first);
  ASSERT_NE(proxy, nullptr);
  EXPECT_FALSE(proxy->GetBoolValue());
  unsigned char buffer[256] = {3, 'o', 'l', 'd'};
  proxy->GetStringValue(buffer);
  EXPECT_EQ(FromPascal(buffer), "old");
  db::EventDoubleClick twice;
  twice.AddResponder(first);
  twice.Fire(nullptr);
  EXPECT_TRUE(calls.toolIds.empty());
  EXPECT_TRUE(calls.toolNames.empty());
}

TEST_F(ProxyTest, DoubleClickRunsTheToolActionByNumberOrName) {
  db::EventDoubleClick twice;
  twice.AddResponder(ProxyOf(Get("proxy<short> update-category='Z' default=12;")));
  twice.AddResponder(ProxyOf(Get("proxy<pascal_string> update-category='Y' default=Zoom;")));
  twice.AddResponder(ProxyOf(Get("proxy<bool> update-category='W' default=1;")));
  twice.Fire(nullptr);
  EXPECT_EQ(calls.toolIds, std::vector<int16_t>{12});
  EXPECT_EQ(calls.toolNames, std::vector<std::string>{"Zoom"});
}

TEST_F(ProxyTest, WithoutInstalledServicesNothingRuns) {
  db::reset_palette_services_for_tests();
  bw::platform::reset_events_for_tests();
  EXPECT_EQ(db::CurrentKeyModifiers(), 0);
  EXPECT_EQ(db::LegacyDataSourceNameToId("CAT"), -1);
  db::IDataSource* source = Get("proxy<bool> update-category='CAT' function='Cmd' default=1;");
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(ProxyOf(source)->GetUpdateCategory(), -1);
  EXPECT_FALSE(db::RunMenuCommandByName(ProxyOf(source)->GetFunctionName(), nullptr, 0, 0));
  EXPECT_FALSE(db::RunToolDoubleClickById(1));
  EXPECT_TRUE(calls.commands.empty());
  EXPECT_TRUE(calls.registrations.empty());
}
