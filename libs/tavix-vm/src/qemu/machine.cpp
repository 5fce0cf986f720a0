#include "machine.h"

#include <atomic>

#include <tavix/base/mutex.h>
#include <tavix/base/text.h>
#include <tavix/json/value.h>
#include <tavix/os/socket.h>

#include "agent_link.h"

namespace tavix::vm {
namespace {

constexpr Duration boot_limit = 300s;
constexpr Duration monitor_limit = 30s;
constexpr Duration flush_limit = 10s;
constexpr Duration power_off_limit = 15s;
constexpr std::size_t max_monitor_line = std::size_t{64} * 1024;
constexpr std::size_t kept_output_bytes = 2000;

class QemuMachine final : public Machine {
 public:
  QemuMachine(os::Child qemu, os::Descriptor monitor, os::Descriptor agent)
      : qemu_(std::move(qemu)),
        monitor_(std::move(monitor)),
        agent_(std::make_shared<AgentLink>(std::move(agent))) {
    for (const auto* stream : {&qemu_.output(), &qemu_.errors()}) {
      workers_.post([this, stream, stop = workers_.stopping()] { keep_last_output(*stream, stop); });
    }
  }

  // QEMU ends with this program in any case; a stop that fails here has no one to tell.
  ~QemuMachine() override { stop().ignore(); }

  Result<> finish_boot(const std::stop_token& stop) {
    const auto booted = [&]() -> Result<> {
      TRY(agent_->wait_until_ready(Wait::at_most(boot_limit, stop)));
      // Nobody else has the machine yet; the lock only says so to the analysis.
      const MutexLock lock(control_mutex_);
      return ask_monitor("qmp_capabilities");
    }();
    if (booted) return {};
    qemu_.kill();
    workers_.wait_until_idle(monitor_limit);
    const MutexLock lock(output_mutex_);
    return fail("the VM did not start ({}): {}", booted.error().message(), text::trim(last_output_));
  }

  Result<std::unique_ptr<GuestProcess>> start(const std::vector<std::string>& command) override {
    // It would hang until somebody resumed the VM.
    if (paused_) return fail("the VM is paused");
    return agent_->start(command);
  }

  Result<> pause() override {
    const MutexLock lock(control_mutex_);
    if (paused_) return {};
    // A VM stays paused for hours, and a crash meanwhile must not cost what the guest has in its cache.
    // A guest that cannot sync in time is paused all the same: what it flushed so far is kept.
    run_shell(*this, {.command = "sync", .wait = Wait::at_most(flush_limit)}).ignore();
    TRY(ask_monitor("stop"));
    paused_ = true;
    return {};
  }

  Result<> resume() override {
    const MutexLock lock(control_mutex_);
    return carry_on();
  }

  Result<> stop() override {
    const MutexLock lock(control_mutex_);
    if (carry_on() && agent_->power_off() && qemu_.wait(Wait::at_most(power_off_limit))) return {};
    qemu_.kill();
    TRY(qemu_.wait(Wait::at_most(power_off_limit)));
    return {};
  }

 private:
  Result<> carry_on() REQUIRES(control_mutex_) {
    TRY(ask_monitor("cont"));
    paused_ = false;
    // The guest's clock stood still with it.
    return agent_->set_clock(std::chrono::system_clock::now());
  }

  Result<> ask_monitor(std::string_view command) REQUIRES(control_mutex_) {
    if (qemu_.exit_code()) return fail("the VM is not running");
    const auto wait = Wait::at_most(monitor_limit);
    const json::Value request = json::Object{{"execute", command}, {"id", ++last_request_}};
    TRY(monitor_.write_all(request.dump() + "\n", wait));
    // The greeting, events and late answers to earlier requests come in between.
    while (const auto line = TRY(monitor_lines_.next(wait))) {
      const auto reply = TRY(json::parse(*line));
      if (reply["id"] != request["id"]) continue;
      if (reply.find("error")) return fail(reply["error"]["desc"].string_or("QEMU refused"));
      return {};
    }
    return fail("the VM is not running");
  }

  void keep_last_output(const os::Descriptor& stream, const std::stop_token& stop) {
    for (;;) {
      const auto chunk = stream.read_some(Wait::until_stopped(stop));
      if (!chunk || chunk->empty()) return;
      const MutexLock lock(output_mutex_);
      last_output_ =
          std::string(text::last_bytes(last_output_ + text::decode_lossy(*chunk), kept_output_bytes));
    }
  }

  os::Child qemu_;

  Mutex control_mutex_;
  const os::Descriptor monitor_;
  os::LineReader monitor_lines_ GUARDED_BY(control_mutex_){monitor_, max_monitor_line};
  std::int64_t last_request_ GUARDED_BY(control_mutex_) = 0;
  std::atomic<bool> paused_ = false;

  const std::shared_ptr<AgentLink> agent_;

  Mutex output_mutex_;
  std::string last_output_ GUARDED_BY(output_mutex_);
  Workers workers_;
};

Result<std::shared_ptr<QemuMachine>> start_qemu(const BootPlan& plan) {
  auto monitor = TRY(os::socket_pair());
  auto agent = TRY(os::socket_pair());
  auto qemu = TRY(os::Child::start(qemu_command(plan, monitor.second, agent.second)));
  return std::make_shared<QemuMachine>(std::move(qemu), std::move(monitor.first), std::move(agent.first));
}

}  // namespace

Result<std::shared_ptr<Machine>> boot_machine(const BootPlan& plan, const std::stop_token& stop) {
  TRY(write_boot_folder(plan));
  auto machine = TRY(start_qemu(plan).context("could not start QEMU: "));
  TRY(machine->finish_boot(stop));
  return machine;
}

}  // namespace tavix::vm
