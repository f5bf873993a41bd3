// Events: what a user-interface object fires when the user acts on it (a
// click, a double click, a click held down, a drag, a right click, a change
// of its text). An event is owned by the object that fires it and keeps the
// responders that want to hear about it; every firing reaches each of them
// once, in ascending order of their addresses (there is no other order and
// no priority).
//
// Responders may remove themselves or others, and may even destroy the event,
// while a firing runs: the firing walks a copy of the responders and skips
// those removed meanwhile. A destroyed responder leaves every event that
// holds it. Main thread only.
#pragma once

#include <cstddef>
#include <set>
#include <string>

#include "app/databinding/EventResponder.h"
#include "app/databinding/ReentrantPass.h"

namespace Quarn::Brushwerk::DataBinding {

class IEvent {
 public:
  virtual ~IEvent() = default;
  virtual void Fire(IEventSender* sender) = 0;
  virtual void Fire(IEventSender* sender, IEventArguments* arguments) = 0;
  virtual void AddResponder(IEventResponder* responder) = 0;
  virtual void RemoveResponder(IEventResponder* responder) = 0;
};

class Event : public IEvent {
 public:
  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  // Forgets its responders without telling them.
  ~Event() override;

  // The same as Fire(sender, null).
  void Fire(IEventSender* sender) override;
  void Fire(IEventSender* sender, IEventArguments* arguments) override;
  // Adding a responder already held changes nothing; so does removing one
  // that is not held. A null responder is ignored.
  void AddResponder(IEventResponder* responder) override;
  void RemoveResponder(IEventResponder* responder) override;

  bool HasResponder(IEventResponder* responder) const { return responders_.contains(responder); }
  size_t ResponderCount() const { return responders_.size(); }

 private:
  friend class IEventResponder;

  std::set<IEventResponder*> responders_;
  ReentrantPass* activePass_ = nullptr;  // the innermost firing
};

// The kinds a responder tells apart.
class EventClick : public Event {};
class EventClickAndHold : public Event {};
class EventDoubleClick : public Event {};
class EventDrag : public Event {};
class EventRightClick : public Event {};

// Finds the responder of `name` (a layout attribute value; a leading
// "event-responder:" is cut off) and adds it to the event. False, with the
// event unchanged, when there is none. The responder registry is always the
// application's; the first argument is not used.
bool AttachResponderByName(EventResponderRegistry* registry, const std::string& name,
                           IEvent* event);

// The responder registered under `name` in `registry` (the application's
// when null), else the event proxy a proxy declaration in `name` makes;
// else null.
IEventResponder* FindResponderByName(EventResponderRegistry* registry, const std::string& name);

}  // namespace Quarn::Brushwerk::DataBinding
