#include "process_stream.h"

#include <tavix/base/big_endian.h>
#include <tavix/base/encoding.h>
#include <tavix/base/text.h>

namespace tavix::e2b {
namespace {

// An envelope is one byte of flags, the length of the message in four, and the message.
constexpr std::size_t header_size = 5;
constexpr std::uint8_t end_of_stream_flag = 0x02;

constexpr std::size_t max_message_size = std::size_t{16} << 20;
constexpr std::size_t max_output_size = std::size_t{8} << 20;

std::optional<std::int64_t> exit_code_of(const json::Value& end) {
  const auto* code = end.find("exitCode");
  // Protobuf leaves a zero out.
  if (!code) return end["exited"] == true ? std::optional<std::int64_t>(0) : std::nullopt;
  if (const auto digits = code->as_string()) return text::parse_integer<std::int64_t>(*digits);
  return code->as_int();
}

class ProcessEvents {
 public:
  Result<void, E2bError> take(std::string_view payload, bool ends_stream) {
    if (payload.empty()) return {};
    const auto message = json::parse(payload);
    if (!message) return fail(E2bError::protocol("undecodable envelope: " + message.error().message()));
    if (ends_stream) {
      const auto& error = (*message)["error"];
      if (error.is_object())
        return fail(E2bError::protocol(error["message"].string_or(error["code"].string_or())));
      return {};
    }
    const auto& event = message->find("event") ? (*message)["event"] : *message;
    append(output_.standard_output, event["data"]["stdout"]);
    append(output_.standard_error, event["data"]["stderr"]);
    if (const auto* end = event.find("end")) output_.exit_code = exit_code_of(*end);
    return {};
  }

  ProcessOutput finish() {
    for (auto* stream : {&output_.standard_output, &output_.standard_error})
      *stream = text::decode_lossy(*stream);
    return std::move(output_);
  }

 private:
  void append(std::string& stream, const json::Value& chunk) {
    const auto bytes = decode_base64(chunk.as_string().value_or("")).value_or("");
    const auto room = max_output_size - stream.size();
    output_.truncated = output_.truncated || bytes.size() > room;
    stream.append(bytes, 0, room);
  }

  ProcessOutput output_;
};

// Takes the whole envelopes off the front of `received`.
Result<void, E2bError> take_envelopes(std::string& received, ProcessEvents& events) {
  std::string_view rest = received;
  while (rest.size() >= header_size) {
    const std::size_t size = read_big_endian<std::uint32_t>(rest.substr(1));
    if (size > max_message_size) return fail(E2bError::protocol("envelope too large"));
    if (rest.size() < header_size + size) break;
    TRY(events.take(rest.substr(header_size, size),
                    (read_big_endian<std::uint8_t>(rest) & end_of_stream_flag) != 0));
    rest.remove_prefix(header_size + size);
  }
  received.erase(0, received.size() - rest.size());
  return {};
}

}  // namespace

E2bError from_http(const net::HttpError& error) {
  return E2bError::request(error.kind() == net::HttpFailure::Timeout ? "request timed out" : error.message());
}

std::string connect_envelope(std::string_view message) {
  std::string envelope(1, '\0');
  append_big_endian(envelope, static_cast<std::uint32_t>(message.size()));
  return envelope.append(message);
}

Result<ProcessOutput, E2bError> read_process_reply(net::HttpResponse& response) {
  ProcessEvents events;
  if (!response.header("content-type").value_or("").contains("connect+json")) {
    const auto body = TRY(response.read_all(max_message_size).map_error(from_http));
    TRY(events.take(body, false));
    return events.finish();
  }

  std::string received;
  for (;;) {
    const auto chunk = TRY(response.read_some().map_error(from_http));
    if (chunk.empty()) break;
    received += chunk;
    TRY(take_envelopes(received, events));
  }
  if (received.empty()) return events.finish();
  return fail(E2bError::protocol(received.size() < header_size ? "truncated envelope header"
                                                               : "truncated envelope body"));
}

}  // namespace tavix::e2b
