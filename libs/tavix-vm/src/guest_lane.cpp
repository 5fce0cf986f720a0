/*
 * Carries a viewer's RFB bytes over the input and output of a program in the guest.
 * open_guest_lane() starts it and GuestLane owns it, so destroying the lane also ends the program.
 */
#include "guest_lane.h"

namespace tavix::vm {
namespace {

class GuestLane final : public RfbLane {
 public:
  explicit GuestLane(std::unique_ptr<GuestProcess> process) : process_(std::move(process)) {}

  Result<> write(std::string_view bytes) override { return process_->write(bytes); }

  Result<std::string> read(const Wait& wait) override {
    // Error output matches neither check and is dropped, so it cannot mix into the RFB stream. An
    // exit ends the lane as a failure, even with code 0.
    while (auto event = TRY(process_->next_event(wait))) {
      if (event->kind == GuestEvent::Kind::Output) return std::move(event->bytes);
      if (event->kind == GuestEvent::Kind::Exited)
        return fail("rfb lane closed with exit {}", event->exit_code);
    }
    return std::string();
  }

 private:
  std::unique_ptr<GuestProcess> process_;
};

}  // namespace

Result<std::unique_ptr<RfbLane>> open_guest_lane(Machine& machine) {
  auto process = TRY(machine.start({"nc", "-w", "3600", "localhost", "5900"}));
  return std::make_unique<GuestLane>(std::move(process));
}

}  // namespace tavix::vm
