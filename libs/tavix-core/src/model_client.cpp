#include <tavix/core/model_client.h>

namespace tavix::core {

ModelError ModelError::provider(std::string detail) {
  return {ModelErrorKind::Provider, "model provider error: {}", std::move(detail)};
}

ModelError ModelError::rejected(std::string detail) {
  return {ModelErrorKind::Rejected, "model request rejected: {}", std::move(detail)};
}

}  // namespace tavix::core
