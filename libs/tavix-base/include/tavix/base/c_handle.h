#pragma once

#include <memory>

namespace tavix {

template <auto release>
struct Releaser {
  template <typename T>
  void operator()(T* handle) const {
    release(handle);
  }
};

// Owns a handle of a C library: CHandle<CURL, curl_easy_cleanup>.
template <typename T, auto release>
using CHandle = std::unique_ptr<T, Releaser<release>>;

}  // namespace tavix
