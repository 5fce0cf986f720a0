/*
 * Carries one question and its answer between the two programs. The server accepts, checks its
 * peer, reads, replies and waits for the acknowledgement; the client mirrors this, so that each
 * receive meets a send. On both sides verify_pipe_peer comes before the first record.
 */
#include "skerv/observation.h"

#include <bit>
#include <cstring>

#include <tavix/base/encoding.h>

#include "skerv/pipe.h"

namespace tavix::skerv {
namespace {

constexpr std::size_t session_id_digits = 32;
constexpr std::uint32_t window_owner_code = 1;
constexpr std::uint8_t acknowledgement = 1;

// For window 5 the bytes are 05 and seven zeros, then 01 and seven zeros.
struct ObservationRequest {
  std::uint64_t hwnd = 0;
  std::uint64_t request = 0;
};

struct ObservationReply {
  std::uint32_t request = 0;
  std::uint32_t owner_pid = 0;
};

// The records go over the pipe as they lie in memory.
static_assert(std::endian::native == std::endian::little && sizeof(ObservationRequest) == 16 &&
              sizeof(ObservationReply) == 8);

template <typename Record>
Result<> send(const os::Descriptor& pipe, const Record& record, const std::stop_token& cancel) {
  return send_message(pipe, {reinterpret_cast<const char*>(&record), sizeof record}, cancel);
}

template <typename Record>
Result<Record> receive(const os::Descriptor& pipe, const std::stop_token& cancel) {
  // receive_message fails on any other size, so the copy below stays within the message.
  const auto message = TRY(receive_message(pipe, sizeof(Record), cancel));
  Record record;
  std::memcpy(&record, message.data(), sizeof record);
  return record;
}

}  // namespace

bool is_session_id(std::string_view text) {
  // The id becomes part of a file name, and the digits leave no room for a slash or a dot.
  return text.size() == session_id_digits && decode_hex(text).has_value();
}

Result<> serve_observation(std::string_view session_id, const TrustedImage& client,
                           FunctionRef<std::uint32_t(std::uint64_t)> owner_of,
                           const std::stop_token& cancel) {
  const auto pipe = TRY(accept_one_client(session_id, cancel));
  TRY(verify_pipe_peer(pipe, client, cancel));
  const auto request = TRY(receive<ObservationRequest>(pipe, cancel));
  // For an unknown code owner_of is not called, and the reply carries owner 0.
  TRY(send(
      pipe,
      ObservationReply{window_owner_code, request.request == window_owner_code ? owner_of(request.hwnd) : 0},
      cancel));
  if (TRY(receive<std::uint8_t>(pipe, cancel)) != acknowledgement)
    return fail("the reply was not acknowledged");
  return {};
}

Result<std::uint32_t> skerv_observe_client(std::string_view session_id, std::uint64_t window,
                                           const TrustedImage& server, const std::stop_token& cancel) {
  const auto pipe = TRY(connect_to_server(session_id, cancel));
  TRY(verify_pipe_peer(pipe, server, cancel));
  TRY(send(pipe, ObservationRequest{window, window_owner_code}, cancel));
  const auto reply = TRY(receive<ObservationReply>(pipe, cancel));
  // Sent before the reply is judged, so that a window without an owner still ends the server's
  // session with success.
  TRY(send(pipe, acknowledgement, cancel));
  if (reply.request != window_owner_code || reply.owner_pid == 0) return fail("the window has no owner");
  return reply.owner_pid;
}

}  // namespace tavix::skerv
