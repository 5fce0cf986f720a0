/*
 * Builds the message shown for a failed request from the server's JSON and from what the caller
 * knows of the failure. main_sentence chooses a fixed sentence, by error code first and by HTTP
 * status second, and chatgpt_error_message adds the details in brackets. Server text gets into
 * those details only through is_identifier.
 */
#include "chatgpt/errors.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include <tavix/base/text.h>

namespace tavix::model_openai {
namespace {

constexpr std::size_t max_identifier_size = 128;

struct KnownCode {
  std::string_view code;
  std::string_view sentence;
};

constexpr std::string_view usage_unavailable =
    "ChatGPT plan usage is temporarily unavailable. Try again later.";
constexpr std::string_view account_refused = "The ChatGPT account or its plan permission was not accepted.";
constexpr KnownCode known_codes[] = {
    {"subscription_sharing_user_not_eligible",
     "ChatGPT plan usage is unavailable for this account or workspace."},
    {"subscription_sharing_usage_unavailable", usage_unavailable},
    {"subscription_sharing_user_unavailable", usage_unavailable},
    {"subscription_sharing_unsupported_capability",
     "This capability is unavailable with ChatGPT plan usage."},
    {"subscription_sharing_route_not_supported",
     "This request route is unavailable with ChatGPT plan usage."},
    {"subscription_sharing_invalid_user", account_refused},
    {"chatpass_v2_invalid_authorization_context", account_refused},
    {"chatpass_v2_scope_not_authorized", account_refused},
};

// Accepts 1 to 128 ASCII letters, digits and the characters - . _ [ ], so "input[0].type" passes,
// while a phrase with spaces does not.
bool is_identifier(std::string_view value) {
  return !value.empty() && value.size() <= max_identifier_size &&
         std::ranges::all_of(value, [](unsigned char byte) {
           return byte < 0x80 && (text::is_alphanumeric(byte) ||
                                  std::string_view("-._[]").contains(static_cast<char>(byte)));
         });
}

std::string main_sentence(std::string_view code, const FailureContext& context) {
  if (code == "subscription_sharing_usage_limit_exceeded") {
    if (context.usage_page.empty()) return "ChatGPT plan usage limit reached.";
    return fmt::format("ChatGPT plan usage limit reached. Manage usage at {}.", context.usage_page);
  }
  // A known code wins over the status: subscription_sharing_invalid_user with status 429 speaks of
  // the account, not of rate limiting.
  const auto* known = std::ranges::find(known_codes, code, &KnownCode::code);
  if (known != std::end(known_codes)) return std::string(known->sentence);

  // Without a status, 0 matches none of the cases and leads to the general sentence.
  const int status = context.status.value_or(0);
  if (status == 401) return "The ChatGPT session was not accepted. Reconnect your account.";
  if (status == 403)
    return "ChatGPT denied this request because of account, region, or permission restrictions.";
  if (status == 429) return "ChatGPT is rate limiting this connection. Try again later.";
  if (status >= 500 && status <= 599) return "ChatGPT is temporarily unavailable. Try again later.";
  return "The ChatGPT request failed.";
}

}  // namespace

std::string chatgpt_error_message(const json::Value& body, const FailureContext& context) {
  // The error may be a member of the body or the body itself, as with an "error" event in a
  // stream. An "error" that is not an object is passed over.
  const auto& error = body["error"].is_object() ? body["error"] : body;
  const auto code = error["code"].string_or();
  const auto parameter = error["param"].string_or();

  // With status 429, code "slow_down" and request id "r1", the message ends in "(HTTP 429,
  // slow_down, request r1)". A detail that is missing or no identifier is left out, and with none
  // the brackets go too.
  std::vector<std::string> details;
  if (context.status) details.push_back(fmt::format("HTTP {}", *context.status));
  if (is_identifier(code)) details.push_back(code);
  if (is_identifier(parameter)) details.push_back("parameter " + parameter);
  // Says only that the member exists; its content is not shown.
  if (body.find("detail")) details.emplace_back("admission detail");
  if (is_identifier(context.request_id)) details.push_back("request " + context.request_id);

  const auto sentence = main_sentence(code, context);
  return details.empty() ? sentence : fmt::format("{} ({})", sentence, text::join(details, ", "));
}

}  // namespace tavix::model_openai
