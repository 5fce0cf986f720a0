#include <tavix/core/concealing_model.h>

namespace tavix::core {

ToolCall concealed_call(const KnownSecrets& secrets, ToolCall call) {
  call.id = secrets.conceal(call.id);
  call.name = secrets.conceal(call.name);
  call.arguments = secrets.conceal_value(call.arguments);
  return call;
}

Result<ModelResponse, ModelError> ConcealingModelClient::complete(const ModelRequest& request) {
  return concealed(client_->complete(request));
}

Result<ModelResponse, ModelError> ConcealingModelClient::complete_detached(const ModelRequest& request) {
  return concealed(client_->complete_detached(request));
}

Result<ModelResponse, ModelError> ConcealingModelClient::complete_streaming(const ModelRequest& request,
                                                                            TextCallback on_text) {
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
  reply->content = secrets_.conceal(reply->content);
  return reply;
}

}  // namespace tavix::core
