// The code that writes requests and reads replies fails with plain texts; the clients give each its kind.
#pragma once

#include <tavix/core/model_client.h>

namespace tavix::model_openai {

inline core::ModelError rejected_error(const Error& error) {
  return core::ModelError::rejected(error.message());
}

inline core::ModelError provider_error(const Error& error) {
  return core::ModelError::provider(error.message());
}

}  // namespace tavix::model_openai
