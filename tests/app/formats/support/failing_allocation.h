// Out-of-memory paths of the readers, reached on purpose: the test program
// of the formats replaces operator new (every form without an alignment),
// and while a FailingAllocation is alive the first allocation on this thread
// of exactly the bytes it names throws std::bad_alloc. Every other
// allocation goes to malloc as usual.
#pragma once

#include <cstddef>

namespace bwtest {

class FailingAllocation {
 public:
  explicit FailingAllocation(std::size_t bytes);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;
  // Whether the allocation was made and refused.
  bool refused() const;
};

}  // namespace bwtest
