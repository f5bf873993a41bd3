#include "app/databinding/Event.h"
#include "app/databinding/EventResponder.h"
#include "app/databinding/SharedNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace db = Quarn::Brushwerk::DataBinding;

namespace {

struct Heard {
  std::string what;
  db::IEventResponder* who;
  db::IEventSender* sender;
  db::IEventArguments* arguments;
};

// Records every handler call in a shared log.
class EventRecorder : public db::EventResponder {
 public:
  EventRecorder(std::vector<Heard>* log, const std::string& name = "")
      : db::EventResponder(name), log_(log) {}
  void OnClick(db::IEventSender* s, db::IEventArguments* a) override { Note("click", s, a); }
  void OnDoubleClick(db::IEventSender* s, db::IEventArguments* a) override { Note("double", s, a); }
  void OnClickAndHold(db::IEventSender* s, db::IEventArguments* a) override { Note("hold", s, a); }
  void OnDrag(db::IEventSender* s, db::IEventArguments* a) override { Note("drag", s, a); }
  void OnRightClick(db::IEventSender* s, db::IEventArguments* a) override { Note("right", s, a); }
  std::function<void()> during;

 private:
  void Note(const char* what, db::IEventSender* s, db::IEventArguments* a) {
    log_->push_back({what, this, s, a});
    if (during) during();
  }
  std::vector<Heard>* log_;
};

// Overrides only OnClick.
class ClickOnly : public db::EventResponder {
 public:
  explicit ClickOnly(const std::string& name = "") : db::EventResponder(name) {}
  void OnClick(db::IEventSender*, db::IEventArguments*) override { ++clicks; }
  int clicks = 0;
};

struct EventTest : ::testing::Test {
  void SetUp() override { db::reset_event_responder_registry_for_tests(); }
  void TearDown() override { db::reset_event_responder_registry_for_tests(); }
};

std::vector<db::IEventResponder*> Who(const std::vector<Heard>& log) {
  std::vector<db::IEventResponder*> who;
  for (const Heard& h : log) who.push_back(h.who);
  return who;
}

}  // namespace

TEST_F(EventTest, ResponderDispatchesByKind) {
  std::vector<Heard> log;
  EventRecorder r(&log);
  db::EventClick click;
  db::EventDoubleClick dbl;
  db::EventClickAndHold hold;
  db::EventDrag drag;
  db::EventRightClick right;
  db::Event plain;
  class SubClick : public db::EventClick {
  } subClick;  // a kind found by the general test
  for (db::IEvent* e :
       std::initializer_list<db::IEvent*>{&click, &dbl, &hold, &drag, &right, &plain, &subClick})
    r.HandleEvent(e, nullptr, nullptr);
  r.HandleEvent(nullptr, nullptr, nullptr);
  std::vector<std::string> kinds;
  for (const Heard& h : log) kinds.push_back(h.what);
  EXPECT_EQ(kinds, (std::vector<std::string>{"click", "double", "hold", "drag", "right", "click"}));

  ClickOnly only;
  only.HandleEvent(&drag, nullptr, nullptr);
  only.HandleEvent(&click, nullptr, nullptr);
  EXPECT_EQ(only.clicks, 1);
}

TEST_F(EventTest, FiringReachesEachResponderOnceInAddressOrder) {
  std::vector<Heard> log;
  auto a = std::make_unique<EventRecorder>(&log);
  auto b = std::make_unique<EventRecorder>(&log);
  auto c = std::make_unique<EventRecorder>(&log);
  db::EventClick event;
  event.AddResponder(c.get());
  event.AddResponder(a.get());
  event.AddResponder(b.get());
  event.AddResponder(a.get());
  event.RemoveResponder(nullptr);
  EventRecorder stranger(&log);
  event.RemoveResponder(&stranger);  // never added: nothing changes
  EXPECT_EQ(event.ResponderCount(), 3u);

  db::IEventSender sender;
  db::IEventArguments arguments;
  event.Fire(&sender, &arguments);
  std::vector<db::IEventResponder*> expected{a.get(), b.get(), c.get()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Who(log), expected);
  for (const Heard& h : log) {
    EXPECT_EQ(h.sender, &sender);
    EXPECT_EQ(h.arguments, &arguments);
  }

  log.clear();
  event.Fire(&sender);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].arguments, nullptr);

  db::Event empty;
  empty.Fire(&sender);  // nothing happens
}

TEST_F(EventTest, RespondersMayRemoveOthersOrDieOrDestroyTheEventDuringAFiring) {
  std::vector<Heard> log;
  auto a = std::make_unique<EventRecorder>(&log);
  auto b = std::make_unique<EventRecorder>(&log);
  auto c = std::make_unique<EventRecorder>(&log);
  std::vector<EventRecorder*> sorted{a.get(), b.get(), c.get()};
  std::sort(sorted.begin(), sorted.end());
  auto event = std::make_unique<db::EventClick>();
  for (EventRecorder* r : sorted) event->AddResponder(r);

  // The first removes the last: the last is skipped.
  sorted[0]->during = [&] { event->RemoveResponder(sorted[2]); };
  event->Fire(nullptr);
  EXPECT_EQ(Who(log), (std::vector<db::IEventResponder*>{sorted[0], sorted[1]}));

  // A destroyed responder leaves the event: the next firing does not reach it.
  sorted[0]->during = nullptr;
  event->AddResponder(sorted[2]);
  EventRecorder* gone = sorted[1];
  if (gone == a.get())
    a.reset();
  else if (gone == b.get())
    b.reset();
  else
    c.reset();
  EXPECT_EQ(event->ResponderCount(), 2u);
  log.clear();
  event->Fire(nullptr);
  EXPECT_EQ(Who(log), (std::vector<db::IEventResponder*>{sorted[0], sorted[2]}));

  // The first destroys the event itself: the firing stops there.
  sorted[0]->during = [&] { event.reset(); };
  log.clear();
  event->Fire(nullptr);
  EXPECT_EQ(Who(log), (std::vector<db::IEventResponder*>{sorted[0]}));
  EXPECT_EQ(event, nullptr);
}

TEST_F(EventTest, RegistryFindsNamedRespondersWhileTheyLive) {
  db::EventResponderRegistry* reg = db::GetEventResponderRegistry();
  {
    ClickOnly named(db::kResponderCurrentColorClick);
    ClickOnly anonymous;
    EXPECT_EQ(reg->Find(db::kResponderCurrentColorClick), &named);
    EXPECT_EQ(reg->Count(), 1u);
  }
  EXPECT_EQ(reg->Find(db::kResponderCurrentColorClick), nullptr);
  EXPECT_EQ(reg->Count(), 0u);

  // The later of two namesakes wins; destroying the earlier one leaves the
  // later registered, destroying the later one removes the name.
  auto first = std::make_unique<ClickOnly>("twin");
  auto second = std::make_unique<ClickOnly>("twin");
  EXPECT_EQ(reg->Find("twin"), second.get());
  first.reset();
  EXPECT_EQ(reg->Find("twin"), second.get());
  second.reset();
  EXPECT_EQ(reg->Find("twin"), nullptr);
}

TEST_F(EventTest, AttachByNameCutsTheResponderPrefix) {
  ClickOnly color(db::kResponderCurrentColorClick);
  db::EventClick event;
  EXPECT_TRUE(db::AttachResponderByName(nullptr, "event-responder:current-color-click", &event));
  EXPECT_TRUE(event.HasResponder(&color));
  event.Fire(nullptr);
  EXPECT_EQ(color.clicks, 1);

  db::EventClick other;
  EXPECT_TRUE(db::AttachResponderByName(nullptr, "current-color-click", &other));
  EXPECT_FALSE(db::AttachResponderByName(nullptr, "no-such-responder", &other));
  EXPECT_FALSE(db::AttachResponderByName(nullptr, "event-responder:no-such-responder", &other));
  EXPECT_EQ(other.ResponderCount(), 1u);
  EXPECT_EQ(db::FindResponderByName(nullptr, "no-such-responder"), nullptr);
}
