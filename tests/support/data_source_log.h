// The numbered data sources as a test sees them: a listener registered in
// the application services' bridge on every id records what is published
// there, in order and as the last value of each kind per id.
//
// For test programs that link the application services; one at a time,
// made after the bridge was last reset (the test's own set-up).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/PaletteServices.h"
#include "app/services/DataSourceBridge.h"

namespace bwtest {

class DataSourceLog {
 public:
  // What reached a listener: set_data_source_value ('v', a short value),
  // notify_data_source ('c', a 16.16 cell), notify_data_source_state ('s'),
  // notify_data_source_flag ('f', a refresh), enable_data_source ('e'),
  // set_data_source_text ('t').
  struct Call {
    char kind;
    int32_t id;
    int32_t value;
    bool now;
    bool operator==(const Call&) const = default;
  };

  DataSourceLog() {
    for (int16_t id = 0; id < kDataSourceTableSize; ++id) {
      listeners_.push_back(std::make_unique<Listener>(this, id, int16_t(0)));
      register_data_source_listener(true, id, listeners_.back().get());
    }
  }
  // The older palette object kind the listener of `id` answers with (8: a
  // text object, which also takes texts).
  void set_object_kind(int16_t id, int16_t kind) { listeners_[size_t(id)]->kind = kind; }
  ~DataSourceLog() {
    for (auto& l : listeners_) register_data_source_listener(false, l->id, l.get());
  }
  DataSourceLog(const DataSourceLog&) = delete;
  DataSourceLog& operator=(const DataSourceLog&) = delete;

  std::vector<Call> calls;
  std::map<int32_t, int32_t> values;  // 'v'
  std::map<int32_t, int32_t> cells;   // 'c'
  std::map<int32_t, bool> states;     // 's'
  std::map<int32_t, bool> enabled;    // 'e'
  std::map<int32_t, std::string> texts;
  std::vector<int32_t> refreshed;  // 'f', in order
  // Told each call as it comes, when set.
  std::function<void(const Call&)> on_call;

  // The calls of one kind, in order.
  std::vector<Call> of(char kind) const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.kind == kind) out.push_back(c);
    return out;
  }
  std::vector<int32_t> ids(char kind) const {
    std::vector<int32_t> out;
    for (const Call& c : calls)
      if (c.kind == kind) out.push_back(c.id);
    return out;
  }
  void clear() {
    calls.clear();
    values.clear();
    cells.clear();
    states.clear();
    enabled.clear();
    texts.clear();
    refreshed.clear();
  }

 private:
  void Record(const Call& call) {
    calls.push_back(call);
    if (on_call) on_call(call);
  }
  struct Listener : Quarn::Brushwerk::DataBinding::PaletteValueObject {
    Listener(DataSourceLog* log, int16_t id, int16_t kind) : log(log), id(id), kind(kind) {}
    void SetShortValue(int16_t v, int32_t now) override {
      log->values[id] = v;
      log->Record({'v', id, v, now != 0});
    }
    void SetFixedValue(int32_t v, int32_t now) override {
      log->cells[id] = v;
      log->Record({'c', id, v, now != 0});
    }
    void SetBoolValue(bool v, int32_t now) override {
      log->states[id] = v;
      log->Record({'s', id, v ? 1 : 0, now != 0});
    }
    void Refresh(bool now) override {
      log->refreshed.push_back(id);
      log->Record({'f', id, 0, now});
    }
    void SetEnabled(bool enable, bool now) override {
      log->enabled[id] = enable;
      log->Record({'e', id, enable ? 1 : 0, now});
    }
    int16_t ObjectKind() const override { return kind; }
    void SetObjectText(const unsigned char* text) override {
      log->texts[id] = std::string(reinterpret_cast<const char*>(text + 1), text[0]);
      log->Record({'t', id, 0, false});
    }
    DataSourceLog* log;
    int16_t id;
    int16_t kind;
  };
  std::vector<std::unique_ptr<Listener>> listeners_;
};

// A log for the rest of the running test, for fakes that static functions
// install: the bridge forgets its listeners after each test, and the log the
// next call makes replaces this one.
inline DataSourceLog& data_source_log_for_test() {
  static DataSourceLog* log = nullptr;
  delete log;
  log = new DataSourceLog;
  return *log;
}

}  // namespace bwtest
