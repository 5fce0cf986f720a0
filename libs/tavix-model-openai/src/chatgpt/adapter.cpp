/*
 * Turns a model request into a POST to the "responses" endpoint and the event stream that comes
 * back into a ModelResponse. The public methods each make a short-lived Call, which borrows the
 * adapter's transport, addresses, tokens and conversation. Its send() finds a token and gives back
 * a successful reply with the body unread; respond() reads that body as a stream, list_models() as
 * one text of limited size. The conversation outlasts the calls: requests are built through it,
 * and a reply is saved to it once it has been parsed.
 */
#include <tavix/base/text.h>
#include <tavix/model_openai/chatgpt_adapter.h>

#include "chatgpt/catalog.h"
#include "chatgpt/conversation.h"
#include "chatgpt/reply.h"
#include "chatgpt/stream.h"
#include "exchange.h"
#include "model_errors.h"

namespace tavix::model_openai {
namespace {

using core::ModelError;
using core::ModelResponse;

constexpr std::size_t max_error_body_size = std::size_t{32} << 10;
constexpr std::size_t max_catalog_size = std::size_t{4} << 20;

// Only a timeout is told apart; the other failures share one text, and the transport's own details
// are left out.
ModelError chatgpt_transport_message(const net::HttpError& error) {
  return ModelError::provider(error.kind() == net::HttpFailure::Timeout
                                  ? "The ChatGPT request timed out. Try again."
                                  : "Could not reach ChatGPT. Check your connection and try again.");
}

Result<std::string, ModelError> read_body_limited(net::HttpResponse& reply, std::size_t limit) {
  return reply.read_all(limit).map_error([](const net::HttpError& error) {
    return ModelError::provider(error.kind() == net::HttpFailure::TooLarge
                                    ? "ChatGPT returned an oversized response."
                                    : "The ChatGPT response was interrupted.");
  });
}

void ignore_text(std::string_view) {}

}  // namespace

// One request in the account's name.
class ChatGptAdapter::Call {
 public:
  Call(const ChatGptAdapter& adapter, Connection connection) : adapter_(adapter), connection_(connection) {}

  Result<ModelResponse, ModelError> respond(const core::ModelRequest& request,
                                            core::TextCallback on_text) const {
    auto& conversation = *adapter_.conversation_;
    // Made before anything is sent, so a request whose tool names cannot be mapped fails without
    // reaching the network. The same table reads the names in the reply.
    const auto names = TRY(WireNameTable::of(request).map_error(rejected_error));
    net::HttpRequest post{.method = "POST",
                          .url = url("responses"),
                          .headers = {{"Accept", "text/event-stream"}, {"Content-Type", "application/json"}}};
    post.body = TRY(conversation.build_request(request).map_error(rejected_error));

    auto reply = TRY(send(post));
    StreamReads reads(reply);
    const auto read_chunk = [&]() -> Result<std::string> { return TRY(reads.next()); };
    // The context has no status here: send() lets only successful replies through, so a failure
    // told inside the stream has no HTTP error to go with it.
    const auto completed =
        TRY(read_responses_stream(read_chunk, context_of(reply), on_text, adapter_.transport_.stopping)
                .map_error(provider_error));
    auto response = TRY(parse_completed_response(completed, names).map_error(provider_error));
    // Comes after the last step that can fail, so a broken or cancelled reply is never saved.
    conversation.save(response.tool_calls, completed["output"].elements());
    return response;
  }

  Result<std::vector<ChatGptModel>, ModelError> list_models() const {
    const net::HttpRequest get{.url = url("models"), .headers = {{"Accept", "application/json"}}};
    auto reply = TRY(send(get));
    return parse_chatgpt_catalog(TRY(read_body_limited(reply, max_catalog_size))).map_error(provider_error);
  }

 private:
  std::string url(std::string_view endpoint) const {
    // Slashes at the end of the base are dropped, so "base/" and "base" both give "base/models".
    return fmt::format("{}/{}", text::trim_end(adapter_.addresses_.api_base, "/"), endpoint);
  }

  // Gives a successful reply whose body is still unread.
  Result<net::HttpResponse, ModelError> send(const net::HttpRequest& request) const {
    // Checked first, so no token is asked for when there is nowhere to send it.
    if (adapter_.addresses_.api_base.empty()) {
      return fail(ModelError::provider("Could not initialize the ChatGPT connection."));
    }
    const auto token = TRY(adapter_.tokens_->access_token());
    if (token.empty()) return fail(ModelError::provider("Reconnect your ChatGPT account."));

    auto reply = TRY(send_with(token, request));
    // A detached call skips this and reports its 401, which keeps it to one request. Others try
    // once more at most: a second 401 goes to the error below. With no new token, the first reply
    // is the one reported.
    if (reply.status() == 401 && connection_ == Connection::Pooled) {
      const auto renewed = TRY(adapter_.tokens_->access_token_after_rejection(token));
      if (!renewed.empty() && renewed != token) reply = TRY(send_with(renewed, request));
    }
    if (!reply.is_success()) return fail(chatgpt_error_reply(reply));
    return reply;
  }

  // Takes the request by value, so the caller's copy never gains a bearer header and the second
  // try carries the renewed token alone.
  Result<net::HttpResponse, ModelError> send_with(std::string_view token, net::HttpRequest request) const {
    request.headers.push_back(net::bearer(token));
    return exchange(adapter_.transport_, connection_, std::move(request))
        .map_error(chatgpt_transport_message);
  }

  ModelError chatgpt_error_reply(net::HttpResponse& reply) const {
    auto context = context_of(reply);
    context.status = reply.status();
    // A body that is too long or breaks off counts as empty. That does not parse and becomes null,
    // so the message is then made without the body, and the reading error does not hide the
    // refusal.
    const auto body = read_body_limited(reply, max_error_body_size).value_or("");
    return ModelError::provider(chatgpt_error_message(json::parse(body).value_or(nullptr), context));
  }

  FailureContext context_of(const net::HttpResponse& reply) const {
    return {.request_id = std::string(reply.header("x-request-id").value_or("")),
            .usage_page = adapter_.addresses_.usage_page};
  }

  // A reference, so a Call must not outlive its adapter; each is used up within the statement that
  // makes it.
  const ChatGptAdapter& adapter_;
  Connection connection_;
};

ChatGptAdapter::ChatGptAdapter(Transport transport, ChatGptAddresses addresses,
                               std::shared_ptr<ChatGptTokenSource> tokens)
    : transport_(std::move(transport)),
      addresses_(std::move(addresses)),
      tokens_(std::move(tokens)),
      conversation_(std::make_unique<Conversation>()) {}

// Defaulted here because the header only declares Conversation, and its unique_ptr needs the full
// type to delete one. The move leaves the old adapter without a conversation, which respond()
// dereferences, so it must not be asked to complete anything afterwards.
ChatGptAdapter::ChatGptAdapter(ChatGptAdapter&&) noexcept = default;
ChatGptAdapter::~ChatGptAdapter() = default;

Result<ModelResponse, ModelError> ChatGptAdapter::complete(const core::ModelRequest& request) {
  // Streams all the same and drops the pieces, as the parsed response is what the caller gets.
  return complete_streaming(request, &ignore_text);
}

Result<ModelResponse, ModelError> ChatGptAdapter::complete_streaming(const core::ModelRequest& request,
                                                                     core::TextCallback on_text) {
  return Call(*this, Connection::Pooled).respond(request, on_text);
}

Result<ModelResponse, ModelError> ChatGptAdapter::complete_detached(const core::ModelRequest& request) {
  return Call(*this, Connection::Detached).respond(request, &ignore_text);
}

Result<std::vector<ChatGptModel>, ModelError> ChatGptAdapter::list_models() const {
  return Call(*this, Connection::Pooled).list_models();
}

}  // namespace tavix::model_openai
