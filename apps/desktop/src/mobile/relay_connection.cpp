/*
 * Holds at most one WebSocket to the relay. Each pass of run_once() checks the setting, builds the
 * address, connects, serves frames until the connection ends, and returns the pause before the
 * next pass. The backoff carries over between passes. switch_off() reaches a running pass through
 * the stop source, which is the state guarded by the mutex.
 */
#include "mobile/relay_connection.h"

#include <algorithm>

#include <tavix/base/crypto.h>
#include <tavix/base/scope_exit.h>
#include <tavix/net/websocket.h>

#include "mobile/devices.h"
#include "mobile/packet_handler.h"
#include "mobile/pairing.h"
#include "mobile/phone_sessions.h"

namespace tavix::mobile {
namespace {

constexpr Duration disabled_pause = 2s;
constexpr Duration unavailable_pause = 5s;
constexpr Duration connect_limit = 15s;
constexpr Duration keep_alive_period = 25s;
constexpr Duration first_backoff = 2s;
constexpr Duration longest_backoff = 60s;

// So that the desktops of a relay that restarted do not all return at once.
Duration jitter() {
  return std::chrono::milliseconds(crypto::random_below(1000));
}

}  // namespace

Result<net::Url> RelayOptions::parse_origin() const {
  auto url = TRY(net::Url::parse(origin).or_fail("invalid mobile origin"));
  if (url.scheme != "https") return fail("mobile origin must use HTTPS");
  return url;
}

void RelayConnection::run_relay_connection(Clock& clock, std::stop_token quitting) {
  while (clock.sleep_for(run_once(quitting), quitting)) {
  }
}

Duration RelayConnection::run_once(std::stop_token quitting) {
  // Before the setting is read: a switch-off is then seen either there or here.
  const LinkedStop stop(quitting, renew_switch());
  if (!devices_.is_enabled().value_or(false)) {
    status_ = RelayStatus::Disabled;
    return disabled_pause;
  }
  const auto address = relay_address();
  if (!address) {
    status_ = RelayStatus::Unavailable;
    return unavailable_pause;
  }

  status_ = RelayStatus::Connecting;
  // Only the status tells of a failure; nothing is logged.
  if (auto socket =
          net::WebSocket::connect(*address, options_.network, Wait::at_most(connect_limit, stop.token()))) {
    // A connection that came about clears the earlier failures, so the pause after it starts again
    // at 2 s.
    backoff_ = {};
    serve(*socket, stop.token());
  }
  status_ = RelayStatus::Disconnected;
  // Passes that fail in a row wait 2, 4, 8, 16 and 32 s, then 60 s, since 64 is clamped. The lower
  // bound lifts the initial zero, which doubling would never change.
  backoff_ = std::clamp(2 * backoff_, first_backoff, longest_backoff);
  return backoff_ + jitter();
}

void RelayConnection::switch_off() {
  const MutexLock lock(switch_mutex_);
  switched_off_.request_stop();
  sessions_.detach();
}

std::stop_token RelayConnection::renew_switch() {
  const MutexLock lock(switch_mutex_);
  // A stop source cannot be reset once stopped, so each pass gets a new one.
  switched_off_ = {};
  return switched_off_.get_token();
}

Result<net::Url> RelayConnection::relay_address() {
  const auto origin = TRY(options_.parse_origin());
  const auto installation_id = TRY(devices_.mobile_installation_id());
  return net::Url{.scheme = "wss",
                  .host = origin.host,
                  .port = origin.port,
                  .path = "/ws",
                  .query = net::encode_form({{"role", "desktop"}, {"installation", installation_id}})};
}

void RelayConnection::serve(net::WebSocket& socket, std::stop_token stop) {
  sessions_.attach([&socket](std::string frame) { socket.send(std::move(frame)); });
  // Runs on every way out. The sender above refers to the socket, which run_once() destroys soon
  // after, so it must be detached first.
  const ScopeExit forget_phones([&] {
    sessions_.detach();
    pairing_.drop_pending();
  });
  status_ = RelayStatus::Connected;

  // Read again once per keep-alive period.
  while (devices_.is_enabled().value_or(false)) {
    socket.ping();
    const auto until_next_ping = Wait::at_most(keep_alive_period, stop);
    while (!until_next_ping.expired()) {
      const auto received = socket.receive(until_next_ping);
      if (!received) return;
      // An empty result is no failure: the loop checks the wait again and pings once it has
      // expired.
      if (const auto& message = *received) {
        if (!message->is_text) return;
        handler_.handle_relay_frame(message->bytes);
      }
    }
  }
}

}  // namespace tavix::mobile
