/*
 * Stands in for a VM runtime by keeping a table of names and states. Machines hold no state of
 * their own, just a name and a reference to the runtime, so two machines with the same name see
 * the same VM, and the runtime must outlive them all. Operations that alter a state go through
 * change, which asks the before hook first and then writes to the table. Tests use that hook to
 * observe, delay or fail an operation, and set_state to alter a VM behind its user's back.
 */
#pragma once

#include <functional>
#include <map>

#include <tavix/base/clock.h>
#include <tavix/base/mutex.h>
#include <tavix/vm/runtime.h>

namespace tavix::vm {

enum class VmState { Gone, Running, Paused, Stopped };

// VMs that are nothing but a state. Every shell in them exits at once with success; any other program
// warns on its standard error, says "hello" and runs on.
class FakeRuntime final : public VmRuntime {
 public:
  // Called before each operation ("create", "attach", "start", "pause", …); it may block or make that fail.
  std::function<Result<>(std::string_view operation, const std::string& name)> before = [](auto&&...) {
    return Result<>();
  };

  VmState state_of(const std::string& name) const {
    const MutexLock lock(mutex_);
    // A name that is not in the table counts as Gone, so there is no error for an unknown VM here.
    return states_.contains(name) ? states_.at(name) : VmState::Gone;
  }

  void set_state(const std::string& name, VmState state) {
    const MutexLock lock(mutex_);
    states_[name] = state;
    // Gone is stored as absence, so list returns just the VMs that exist.
    if (state == VmState::Gone) states_.erase(name);
  }

  Result<> install() override { return {}; }
  bool is_installed() const override { return true; }
  void stop_all() override {}

  Result<std::shared_ptr<Machine>> create(const VmSpec& spec, const std::vector<Mount>&) override {
    TRY(change("create", spec.name, VmState::Running));
    return std::make_shared<FakeMachine>(*this, spec.name);
  }

  Result<std::shared_ptr<Machine>> attach(const std::string& name, const std::vector<Mount>&) override {
    // Checked ahead of the hook, so an unknown name fails without "attach" being reported. A
    // stopped or paused VM comes out Running.
    if (state_of(name) == VmState::Gone) return fail("no such VM");
    TRY(change("attach", name, VmState::Running));
    return std::make_shared<FakeMachine>(*this, name);
  }

  Result<std::vector<std::string>> list() const override {
    const MutexLock lock(mutex_);
    std::vector<std::string> names;
    for (const auto& [name, state] : states_) names.push_back(name);
    return names;
  }

  Result<> remove(const std::string& name) override { return change("remove", name, VmState::Gone); }

 private:
  struct FakeProcess final : GuestProcess {
    Result<> write(std::string_view) override { return {}; }
    Result<> close_input() override { return {}; }
    Result<std::optional<GuestEvent>> next_event(const Wait&) override {
      return GuestEvent{GuestEvent::Kind::Exited};
    }
  };

  struct FakeServer final : GuestProcess {
    Result<> write(std::string_view) override { return {}; }
    Result<> close_input() override { return {}; }
    Result<std::optional<GuestEvent>> next_event(const Wait& wait) override {
      // The warning comes before the greeting, so a reader that wants "hello" has to get past the
      // error output first. From the third call on, the process stays silent until the wait is
      // told to stop.
      if (++events == 1) return GuestEvent{GuestEvent::Kind::ErrorOutput, "warning"};
      if (events == 2) return GuestEvent{GuestEvent::Kind::Output, "hello"};
      while (SystemClock().sleep_for(1h, wait.stop)) continue;
      return std::nullopt;
    }

    int events = 0;
  };

  struct FakeMachine final : Machine {
    FakeMachine(FakeRuntime& runtime, std::string name) : runtime(runtime), name(std::move(name)) {}

    Result<std::unique_ptr<GuestProcess>> start(const std::vector<std::string>& command) override {
      TRY(runtime.before("start", name));
      // Looked at after the hook, which may block: a VM that was paused or stopped in the meantime
      // is noticed. The command must not be empty, as its first word picks the process.
      if (runtime.state_of(name) != VmState::Running) return fail("not running");
      if (command.front() != "sh") return std::make_unique<FakeServer>();
      return std::make_unique<FakeProcess>();
    }
    Result<> pause() override { return runtime.change("pause", name, VmState::Paused); }
    Result<> resume() override {
      // A stopped VM cannot be resumed, and the hook does not hear of the attempt. It takes an
      // attach to get it running again.
      if (runtime.state_of(name) == VmState::Stopped) return fail("not running");
      return runtime.change("resume", name, VmState::Running);
    }
    Result<> stop() override { return runtime.change("stop", name, VmState::Stopped); }

    FakeRuntime& runtime;
    std::string name;
  };

  Result<> change(std::string_view operation, const std::string& name, VmState state) {
    // The hook runs without the mutex held, so it may call back into this runtime, even through a
    // pool. When it fails, the state stays as it was. The hook itself is not guarded: replace it
    // while no other thread is using the runtime.
    TRY(before(operation, name));
    set_state(name, state);
    return {};
  }

  mutable Mutex mutex_;
  std::map<std::string, VmState> states_ GUARDED_BY(mutex_);
};

}  // namespace tavix::vm
