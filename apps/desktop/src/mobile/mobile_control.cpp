/*
 * Joins the parts of mobile control and offers them to the window as named commands. A phone's
 * command comes back from the packet handler through a callback, runs on a worker, and is answered
 * through the session of its relay id. Chat events take a shorter way, from the event bus straight
 * to the phones' sessions.
 */
#include "mobile/mobile_control.h"

#include "chat/events.h"
#include "ipc/command_table.h"

namespace tavix::mobile {

// Members are built in the order of their declaration in the class, not of this list, so each part
// must be declared after those it is given; sessions_ is built by default ahead of pairing_. The
// callback keeps this object's address, so the object must stay where it was built.
MobileControl::MobileControl(RelayOptions options, RemoteServices services, os::CredentialStore& credentials,
                             Workers& workers)
    : options_(std::move(options)),
      clock_(services.store.clock()),
      workers_(workers),
      devices_(services.store, credentials),
      pairing_(devices_, sessions_),
      commands_(services, devices_),
      handler_(devices_, sessions_, pairing_, std::bind_front(&MobileControl::post_command, this)),
      relay_(options_, devices_, sessions_, pairing_, handler_) {}

void MobileControl::add_commands(ipc::CommandTable& table) {
  table.add("mobile_status", {}, [this] { return status(); });
  table.add("mobile_enable", {"enabled"}, [this](bool enabled) { return enable(enabled); });
  table.add("mobile_invite", {}, [this] { return invite(); });
  table.add("mobile_confirm", {"code"}, [this](const std::string& code) { return pairing_.confirm(code); });
  table.add("mobile_revoke", {"deviceId"},
            [this](const std::string& device_id) { return revoke(device_id); });
}

void MobileControl::start_mobile_control(ipc::EventBus& events) {
  for (const auto name :
       {chat::delta_event.name, chat::done_event.name, chat::error_event.name, chat::activity_event.name}) {
    // The listener receives the event's name along with its payload, so one function serves all
    // four events.
    events.listen(std::string(name), std::bind_front(&PhoneSessions::broadcast_to_phones, &sessions_));
  }
  workers_.post([this] { relay_.run_relay_connection(clock_, workers_.stopping()); });
}

// The values are read one after another without a common lock, so they may belong to slightly
// different moments.
Result<MobileStatus> MobileControl::status() {
  MobileStatus status{.connected = relay_.status() == RelayStatus::Connected,
                      .configured = !options_.origin.empty(),
                      .verification_code = pairing_.pending_code()};
  status.enabled = TRY(devices_.is_enabled());
  status.devices = TRY(devices_.list_active());
  return status;
}

Result<> MobileControl::enable(bool enabled) {
  // The setting changes first. If that fails, the connection and the invitation stay as they are.
  TRY(devices_.set_enabled(enabled));
  if (!enabled) {
    relay_.switch_off();
    pairing_.withdraw_invitation();
  }
  return {};
}

Result<MobileInvitation> MobileControl::invite() {
  TRY(devices_.require_enabled());
  // The phone's answer to an invitation arrives over the relay, so an invitation made while
  // disconnected could not be used.
  if (relay_.status() != RelayStatus::Connected) return fail("desktop disconnected");
  return pairing_.invite(TRY(options_.parse_origin()), clock_.now());
}

// A change by that device either ends before this or finds the device revoked.
Result<bool> MobileControl::revoke(const std::string& device_id) {
  // Held to the end of the function, so that it covers the ending of the sessions as well as the
  // revocation.
  const auto lock = commands_.hold_changes();
  if (!TRY(devices_.revoke(device_id))) return false;
  sessions_.end_revoked(device_id);
  return true;
}

// A reply that cannot be sent is dropped: the phone repeats a command that it has no answer to.
void MobileControl::post_command(std::string relay_id, std::string device_id, Command command) {
  // The task owns its strings and its command, because the packet they came from is gone when it
  // runs. The session is looked up again once the reply is ready, and if it has ended by then the
  // send fails.
  workers_.post(
      [this, relay_id = std::move(relay_id), device_id = std::move(device_id), command = std::move(command)] {
        sessions_.send_to_session(relay_id, commands_.run_mobile_command(device_id, command)).ignore();
      });
}

}  // namespace tavix::mobile
