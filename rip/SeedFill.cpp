#include "rip/SeedFill.h"

#include <new>

namespace {

struct Span {
  Span* next = nullptr;
  int32_t start = 0;  // inclusive
  int32_t end = 0;    // inclusive
  int32_t y = 0;
  int32_t parent = 0;  // the row it was pushed from; y for the seed
  bool active = false;
};

struct SeedFillEngine;

struct SeedFillState {
  size_t span_limit = 0;
  size_t peak_spans = 0;
  SeedFillEngine* running = nullptr;
};
SeedFillState& state() {
  static SeedFillState s;
  return s;
}

void free_list(Span* list) {
  while (list != nullptr) {
    Span* next = list->next;
    delete list;
    list = next;
  }
}

struct SeedFillEngine {
  SeedFillCallbacks cb;
  Span* pending = nullptr;  // newest first
  Span* row = nullptr;      // the row being examined, ascending start
  Span* free = nullptr;
  bool abort = false;
  bool out_of_memory = false;
  size_t spans = 0;  // allocated, on any list

  ~SeedFillEngine() { release_all(); }

  void release_all() {
    free_list(pending);
    free_list(row);
    free_list(free);
    pending = row = free = nullptr;
    spans = 0;
  }

  // False when no span can be had: the fill then stops as out of memory.
  bool push(int32_t start, int32_t end, int32_t y, int32_t parent) {
    if (out_of_memory) return false;
    Span* s = free;
    if (s != nullptr) {
      free = s->next;
    } else {
      const size_t limit = state().span_limit;
      if (limit != 0 && spans >= limit) {
        s = nullptr;
      } else {
        s = new (std::nothrow) Span;
      }
      if (s == nullptr) {
        out_of_memory = true;
        abort = true;
        return false;
      }
      ++spans;
      if (spans > state().peak_spans) state().peak_spans = spans;
    }
    s->start = start;
    s->end = end;
    s->y = y;
    s->parent = parent;
    s->active = true;
    s->next = pending;
    pending = s;
    return true;
  }

  void recycle(Span* s) {
    s->next = free;
    free = s;
  }

  // The parts of [l, r] on row q that lie beyond m's run and its known
  // boundary points either side.
  void leak(int32_t l, int32_t r, int32_t q, const Span& m) {
    if (l < m.start - 1) push(l, m.start - 2, q, m.y);
    if (r > m.end + 1) push(m.end + 2, r, q, m.y);
  }

  void push_neighbours(int32_t l, int32_t r, const Span& n) {
    const int32_t y = n.y;
    if (n.parent < y) {
      push(l, r, y + 1, y);
      leak(l, r, y - 1, n);
    } else if (n.parent > y) {
      push(l, r, y - 1, y);
      leak(l, r, y + 1, n);
    } else {
      push(l, r, y + 1, y);
      push(l, r, y - 1, y);
    }
    // Spans of this row still to come that the new work already covers.
    for (Span* k = row; k != nullptr && k->start <= r && !out_of_memory; k = k->next) {
      if (!k->active) continue;
      Span* p = pending;
      while (p != nullptr && !(p->active && p->y == k->parent)) p = p->next;
      if (p == nullptr) continue;
      const int32_t p_start = p->start, p_end = p->end, p_row = p->y;
      p->active = false;
      if (p_end + 1 < k->end) {
        k->start = p_end + 2;
      } else {
        k->active = false;
      }
      leak(p_start, p_end, p_row, *k);
    }
  }

  bool accepts(int32_t x, int32_t y) { return cb.test(cb.context, x, y) != 0; }

  void scan(const Span& n) {
    const int32_t y = n.y;
    int64_t i = n.start;
    while (i <= n.end && !out_of_memory) {
      const auto x = static_cast<int32_t>(i);
      if (!accepts(x, y)) {
        ++i;
        continue;
      }
      int32_t left = x;
      if (x == n.start) {
        while (left > INT32_MIN && accepts(left - 1, y)) --left;
      }
      int32_t right = x;
      while (right < INT32_MAX && accepts(right + 1, y)) ++right;
      if (cb.run != nullptr) cb.run(cb.context, left, right, y);
      push_neighbours(left, right, n);
      i = static_cast<int64_t>(right) + 2;
    }
  }

  // Takes the pending list apart: the active spans of the first active
  // span's row go to the row list in ascending start, the others stay.
  void gather_row() {
    Span* p = pending;
    pending = nullptr;
    bool have_row = false;
    int32_t current = 0;
    while (p != nullptr) {
      Span* next = p->next;
      if (!p->active) {
        recycle(p);
      } else if (!have_row || p->y == current) {
        have_row = true;
        current = p->y;
        Span** at = &row;
        while (*at != nullptr && (*at)->start < p->start) at = &(*at)->next;
        p->next = *at;
        *at = p;
      } else {
        p->next = pending;
        pending = p;
      }
      p = next;
    }
  }

  void run(int32_t x, int32_t y) {
    if (!push(x, x, y, y)) return;
    while (pending != nullptr) {
      gather_row();
      while (row != nullptr) {
        if (abort) {
          release_all();
          return;
        }
        Span* n = row;
        row = n->next;
        if (n->active) scan(*n);
        recycle(n);
      }
    }
    release_all();
  }
};

}  // namespace

int32_t seed_fill(int32_t x, int32_t y, const SeedFillCallbacks& callbacks) {
  SeedFillState& s = state();
  if (s.running != nullptr || callbacks.test == nullptr) return -1;
  SeedFillEngine engine;
  engine.cb = callbacks;
  s.peak_spans = 0;
  s.running = &engine;
  engine.run(x, y);
  s.running = nullptr;
  return engine.abort || engine.out_of_memory ? -1 : 0;
}

void seed_fill_abort() {
  if (state().running != nullptr) state().running->abort = true;
}

void set_seed_fill_span_limit(size_t spans) {
  state().span_limit = spans;
}

size_t seed_fill_peak_spans() {
  return state().peak_spans;
}

void reset_seed_fill_for_tests() {
  state() = SeedFillState{};
}
