/*
 * Posts chat requests to an OpenAI-style endpoint, reads the replies and lists the provider's
 * models. Each completion method builds a Call, which writes the body, posts it and reads the
 * answer whole or as a stream. Two layers surround the plain post: send_with_retry waits out
 * overload, and send reads the body of a reply that still failed and may try again with another
 * reasoning effort. The detached path uses neither. Failures travel as values through TRY, worded
 * here before they become a ModelError.
 */
#include <algorithm>

#include <tavix/base/known_secrets.h>
#include <tavix/base/log.h>
#include <tavix/base/text.h>
#include <tavix/model_openai/compatible_client.h>
#include <tavix/net/url.h>
#include <tavix/os/environment.h>

#include "compatible/catalog.h"
#include "compatible/reply.h"
#include "compatible/request.h"
#include "compatible/stream.h"
#include "exchange.h"
#include "model_errors.h"

namespace tavix::model_openai {
namespace {

using core::ModelError;
using core::ModelResponse;

constexpr Log logger{"tavix_model_openai"};

// Counts the attempts after the first, so one send_with_retry posts at most four times.
constexpr int max_retries = 3;
constexpr Duration catalog_page_timeout = 30s;
constexpr std::string_view invalid_response = "invalid provider response: ";
// An error body is read by a person: a page of megabytes would only bury the message, and take the disk.
constexpr std::size_t max_error_text_size = 64 * 1024;
constexpr std::string_view error_text_cut = " […] (the rest of the provider's answer was cut)";
// What may still belong to a character that the cut splits.
constexpr std::size_t max_character_size = 4;

// Looks for a path segment that starts with "v" and a digit: "/v1beta/openai" has one, "/vendor"
// has none. A URL that does not parse names no version either.
bool names_a_version(std::string_view url) {
  const auto parsed = net::Url::parse(url);
  return parsed && std::ranges::any_of(text::split(parsed->path, "/"), [](std::string_view segment) {
           return segment.size() >= 2 && segment[0] == 'v' && segment[1] >= '0' && segment[1] <= '9';
         });
}

std::string normalise_base_url(std::string_view given) {
  std::string url(text::trim_end(given, "/"));
  if (!names_a_version(url)) url += "/v1";
  // Both "/v1beta" and "/v1beta/openai" are detected as Gemini, so the suffix test keeps "/openai"
  // from being added twice.
  if (detect_provider_kind(url) == ProviderKind::Gemini && url.ends_with("/v1beta")) url += "/openai";
  return url;
}

// A value that is not valid UTF-8 counts as unset: for the key that is a failure, for the base URL
// it means the default.
std::optional<std::string> text_variable(const char* name) {
  auto value = os::environment_variable(name);
  return value && text::is_valid_utf8(*value) ? value : std::nullopt;
}

Error describe_transport_error(const net::HttpError& error) {
  switch (error.kind()) {
    case net::HttpFailure::Connect: return Error("could not connect to the model server; is it running?");
    case net::HttpFailure::Timeout:
      return Error("the model server went silent; gave up after 30 minutes without data");
    default: return Error(error.message());
  }
}

// A catalog page has its own limit of 30 seconds, so its timeout must not be reported with the 30
// minutes that describe_transport_error names.
Error describe_catalog_error(const net::HttpError& error) {
  if (error.kind() != net::HttpFailure::Timeout) return describe_transport_error(error);
  return Error("the model server took too long to list its models");
}

// These statuses may pass with time. Any other 4xx would meet the same refusal again, so it is not
// retried.
bool is_overloaded(int status) {
  return status == 429 || (status >= 500 && status <= 599);
}

// Decoding is lossy, so broken UTF-8 in a reply does not fail here but goes on to the JSON parser.
Result<std::string> read_text(net::HttpResponse& reply) {
  return text::decode_lossy(TRY(reply.read_all().map_error(describe_transport_error)));
}

// The body of a failed reply, cut between two characters after `max_error_text_size` bytes. With `secrets`
// it is concealed first, and so read on far enough to hold whole any secret that the cut would split.
Result<std::string> read_error_text(net::HttpResponse& reply, const KnownSecrets* secrets) {
  const auto wanted =
      max_error_text_size + max_character_size + (secrets ? KnownSecrets::max_secret_size : 0);
  std::string body;
  // Ends once more than `wanted` bytes are there, or at the end of the body, which an empty piece
  // marks. Without secrets `wanted` is 65536 + 4 = 65540; the last piece may carry the body past
  // it.
  while (body.size() <= wanted) {
    const auto piece = TRY(reply.read_some().map_error(describe_transport_error));
    if (piece.empty()) break;
    body += piece;
  }
  auto text = text::decode_lossy(body);
  // The limit is compared with the decoded text, since that is what gets cut. A text that fits
  // goes back whole and without the note.
  if (text.size() <= max_error_text_size) return text;
  if (secrets) return secrets->conceal_first_bytes(text, max_error_text_size).append(error_text_cut);
  return std::string(text::first_bytes(text, max_error_text_size)).append(error_text_cut);
}

}  // namespace

// One model call, from its body to its response.
class CompatibleClient::Call {
 public:
  // Keeps references to the client and the request, so both must outlive the Call. The tool name
  // map is built once from the request's tools and serves the body as well as the reply, which
  // lets names be mapped back.
  Call(const CompatibleClient& client, const core::ModelRequest& request, bool stream)
      : client_(client),
        request_(request),
        dialect_{client.kind_, ToolNameMap(request.tools)},
        options_{.stream = stream, .reasoning_effort = request.reasoning_effort} {}

  // These two give a successful reply whose body is still unread.
  Result<net::HttpResponse, ModelError> send_once() const {
    // One attempt only: no wait, no change of effort, and the error names just the status, as the
    // body of a failed reply is not read.
    auto reply = TRY(post(Connection::Detached));
    if (!reply.is_success()) return fail(ModelError::provider(fmt::format("HTTP {}", reply.status())));
    return reply;
  }

  Result<net::HttpResponse, ModelError> send() {
    // Runs at most twice. The fallback sets an effort, and with an effort set it refuses the next
    // time, so a second failure is returned.
    while (true) {
      auto reply = TRY(send_with_retry());
      if (reply.is_success()) return reply;
      const auto text = TRY(read_error_text(reply, client_.transport_.secrets).map_error(provider_error));
      if (!reasoning_effort_fallback(reply.status(), text)) {
        return fail(ModelError::provider(fmt::format("HTTP {}: {}", reply.status(), text)));
      }
    }
  }

  Result<ModelResponse> read_whole(net::HttpResponse reply) const {
    return parse_chat_completion(TRY(read_text(reply)), dialect_);
  }

  Result<ModelResponse> read_stream(net::HttpResponse reply, core::TextCallback on_text) const {
    // An empty chunk tells the stream reader that the body has ended; a failed read ends the reply
    // with the transport wording.
    StreamReads reads(reply);
    return read_chat_stream([&] { return reads.next().map_error(describe_transport_error); }, dialect_,
                            on_text, client_.transport_.stopping);
  }

 private:
  // The body is written anew for a rare second attempt rather than copied for every first one.
  Result<net::HttpResponse, ModelError> post(Connection connection) const {
    // A body that cannot be built is a rejected request rather than a provider failure, and
    // nothing is sent.
    auto body = TRY(build_chat_request(request_, dialect_, options_).map_error(rejected_error));
    // Redirects are followed only for pooled calls to providers other than Gemini.
    net::HttpRequest request{
        .method = "POST",
        .url = client_.base_url_ + "/chat/completions",
        .headers = {net::bearer(client_.api_key_), {"Content-Type", "application/json"}},
        .body = std::move(body),
        .follow_redirects = connection == Connection::Pooled && client_.kind_ != ProviderKind::Gemini};
    return exchange(client_.transport_, connection, std::move(request))
        .map_error(describe_transport_error)
        .map_error(provider_error);
  }

  Result<net::HttpResponse, ModelError> send_with_retry() const {
    const auto& transport = client_.transport_;
    for (int retry = 1;; ++retry) {
      // Doubles with each retry: 1 << 0, 1 << 1 and 1 << 2 give 1, 2 and 4 seconds. The fourth
      // pass returns before it would sleep.
      const std::chrono::seconds delay(1 << (retry - 1));
      {
        // The inner scope destroys the refused reply before the wait, so nothing it holds is kept
        // while sleeping.
        auto reply = TRY(post(Connection::Pooled));
        // Once the retries are used up, an overloaded reply is returned like any other, so that
        // send can still read its body for the error.
        if (!is_overloaded(reply.status()) || retry > max_retries) return reply;
        logger.warn("provider HTTP {}; retrying in {}s ({}/{})", reply.status(), delay.count(), retry,
                    max_retries);
      }
      if (!transport.clock.sleep_for(delay, transport.stopping)) {
        return fail(ModelError::provider("the request was stopped"));
      }
    }
  }

  // Some models refuse their own default effort, for instance together with tools. An effort that the
  // user chose is never replaced.
  bool reasoning_effort_fallback(int status, std::string_view error_text) {
    // The effort is empty here only if the request chose none and no fallback has happened yet.
    if (status != 400 || !error_text.contains("reasoning_effort") || options_.reasoning_effort) return false;
    options_.reasoning_effort = core::ReasoningEffort::None;
    return true;
  }

  const CompatibleClient& client_;
  const core::ModelRequest& request_;
  Dialect dialect_;
  // The one part that changes between attempts; post reads it anew for each body.
  BodyOptions options_;
};

// The kind is detected from the normalised URL, not from the argument, so base_url_ must be
// initialised before kind_. Anthropic's bare host, for example, matches only once "/v1" has been
// added.
CompatibleClient::CompatibleClient(Transport transport, std::string_view base_url, std::string api_key)
    : transport_(std::move(transport)),
      base_url_(normalise_base_url(base_url)),
      api_key_(std::move(api_key)),
      kind_(detect_provider_kind(base_url_)) {}

Result<CompatibleClient> CompatibleClient::from_env(Transport transport, std::string_view default_base_url) {
  auto api_key = text_variable("TAVIX_MODEL_API_KEY");
  if (!api_key) return fail("{}TAVIX_MODEL_API_KEY is not set", invalid_response);
  const auto base_url = text_variable("TAVIX_MODEL_BASE_URL").value_or(std::string(default_base_url));
  return CompatibleClient(std::move(transport), base_url, std::move(*api_key));
}

Result<ModelResponse, ModelError> CompatibleClient::complete(const core::ModelRequest& request) {
  Call call(*this, request, /*stream=*/false);
  // TRY passes on the errors of send, which are a ModelError already; map_error covers only
  // failures in reading the reply.
  return call.read_whole(TRY(call.send())).map_error(provider_error);
}

Result<ModelResponse, ModelError> CompatibleClient::complete_streaming(const core::ModelRequest& request,
                                                                       core::TextCallback on_text) {
  Call call(*this, request, /*stream=*/true);
  return call.read_stream(TRY(call.send()), on_text).map_error(provider_error);
}

Result<ModelResponse, ModelError> CompatibleClient::complete_detached(const core::ModelRequest& request) {
  const Call call(*this, request, /*stream=*/false);
  return call.read_whole(TRY(call.send_once())).map_error(provider_error);
}

Result<std::vector<std::string>> CompatibleClient::list_models() const {
  // Called by read_catalog for each page and valid only during that call, as it captures by
  // reference.
  const auto fetch_page = [&](const std::string& cursor) -> Result<std::string> {
    auto request = catalog_request(kind_, base_url_, api_key_, cursor);
    // Set for each page, so a listing of several pages may take longer in total.
    request.timeout = catalog_page_timeout;
    auto reply =
        TRY(exchange(transport_, Connection::Pooled, std::move(request)).map_error(describe_catalog_error));
    if (!reply.is_success()) return fail("models request failed: HTTP {}", reply.status());
    return reply.read_all().map_error(describe_catalog_error);
  };
  return read_catalog(kind_, fetch_page).context(invalid_response);
}

}  // namespace tavix::model_openai
