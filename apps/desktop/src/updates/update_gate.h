#pragma once

#include <tavix/base/result.h>

namespace tavix::updates {

// Decides whether new work may start. Whatever starts a turn, a run or a mission asks first: a command
// answers the refusal unchanged, a loop or a tool skips that work. Safe on any thread; never blocks.
class UpdateGate {
 public:
  virtual Result<> require_up_to_date() const = 0;

 protected:
  ~UpdateGate() = default;
};

}  // namespace tavix::updates
