#pragma once

#include <string_view>

#include <tavix/json/codec.h>

namespace tavix {

// A damaged JSON column reads as the empty value, so that one bad row does not take a whole list with it.
template <typename T>
T json_column(std::string_view text) {
  return json::read<T>(text).ok().value_or(T());
}

}  // namespace tavix
