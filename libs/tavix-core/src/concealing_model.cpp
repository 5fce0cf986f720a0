#include <algorithm>
#include <map>
#include <tuple>

#include <fmt/format.h>

#include <tavix/core/concealing_model.h>

namespace tavix::core {

ToolCall concealed_call(const KnownSecrets& secrets, ToolCall call) {
  call.id = secrets.conceal(call.id);
  call.name = secrets.conceal(call.name);
  call.arguments = secrets.conceal_value(call.arguments);
  return call;
}

std::vector<HiddenValue> hidden_in_call(const KnownSecrets& secrets, const ToolCall& call) {
  std::map<std::string, std::string> found;  // stand-ins by secret
  for (const auto& text : {call.id, call.name, call.arguments.dump()}) {
    for (const auto& place : secrets.places_in(text))
      found.try_emplace(text.substr(place.at, place.size), place.stand_in);
  }
  std::vector<HiddenValue> hidden;
  for (auto& [secret, stand_in] : found) {
    // A label is the person's own words, such as a provider's name, and is cleared as any text is.
    hidden.push_back({.stand_in = std::move(stand_in), .label = secrets.conceal(secrets.label_of(secret))});
  }
  // The map runs in the order of the secrets' own text; after sorting, the order depends on
  // nothing but what may be shown.
  std::ranges::sort(hidden, {},
                    [](const HiddenValue& value) { return std::tie(value.stand_in, value.label); });
  return hidden;
}

std::string sent_hidden_notice(const std::vector<HiddenValue>& hidden) {
  std::vector<std::string> named;
  std::map<std::string, std::size_t> unnamed;  // by stand-in
  for (const auto& [stand_in, label] : hidden) {
    if (!label.empty()) {
      if (std::ranges::find(named, label) == named.end()) named.push_back(label);
    } else if (stand_in.starts_with("${") && stand_in.ends_with('}') && stand_in.size() > 3) {
      // "${TOKEN}" has 8 characters, so 5 are taken from position 2, giving "the value of TOKEN".
      // A bare "${}" fails the size check and is counted as unnamed.
      auto name = fmt::format("the value of {}", stand_in.substr(2, stand_in.size() - 3));
      if (std::ranges::find(named, name) == named.end()) named.push_back(std::move(name));
    } else {
      ++unnamed[stand_in];
    }
  }
  std::vector<std::string> parts = named;
  for (const auto& [stand_in, count] : unnamed)
    parts.push_back(count == 1 ? fmt::format("a value shown as {}", stand_in)
                               : fmt::format("{} values shown as {}", count, stand_in));
  if (parts.empty()) return {};
  std::string listed;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) listed += i + 1 == parts.size() ? " and " : ", ";
    listed += parts[i];
  }
  return fmt::format("Allowing it sends {} in the clear, not the stand-in{} shown here.", listed,
                     hidden.size() == 1 ? "" : "s");
}

Result<ModelResponse, ModelError> ConcealingModelClient::complete(const ModelRequest& request) {
  secrets_.learn_kept();
  return concealed(client_->complete(request));
}

Result<ModelResponse, ModelError> ConcealingModelClient::complete_detached(const ModelRequest& request) {
  secrets_.learn_kept();
  return concealed(client_->complete_detached(request));
}

Result<ModelResponse, ModelError> ConcealingModelClient::complete_streaming(const ModelRequest& request,
                                                                            TextCallback on_text) {
  secrets_.learn_kept();
  // A secret may be split between fragments, so add() can return nothing for now; finish() gives
  // out what was held back.
  KnownSecrets::Stream stream(secrets_);
  auto reply = client_->complete_streaming(request, [&](std::string_view fragment) {
    if (const auto shown = stream.add(fragment); !shown.empty()) on_text(shown);
  });
  // Once the text has ended, no secret goes on beyond it.
  if (const auto rest = stream.finish(); !rest.empty()) on_text(rest);
  return concealed(std::move(reply));
}

Result<ModelResponse, ModelError> ConcealingModelClient::concealed(
    Result<ModelResponse, ModelError> reply) const {
  if (!reply) {
    const auto& error = reply.error();
    auto detail = secrets_.conceal(error.detail());
    return fail(error.kind() == ModelErrorKind::Provider ? ModelError::provider(std::move(detail))
                                                         : ModelError::rejected(std::move(detail)));
  }
  // The tool calls stay as the model wrote them; concealed_call() makes a cleared copy of one.
  reply->content = secrets_.conceal(reply->content);
  return reply;
}

}  // namespace tavix::core
