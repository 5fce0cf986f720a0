#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include <tavix/base/thread_annotations.h>

namespace tavix {

template <typename Signature>
class FunctionRef;

// A callable that is lent for the length of one call. It owns nothing: take it as a parameter and
// never store it.
template <typename R, typename... Arguments>
class FunctionRef<R(Arguments...)> {
 public:
  template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> &&
             std::is_invocable_r_v<R, F&, Arguments...>)
  FunctionRef(F&& callable)
      : callable_(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
        // The lender's locks are checked where it calls; they cannot be followed through the pointer.
        call_([](void* target, Arguments... arguments) NO_THREAD_SAFETY_ANALYSIS -> R {
          return (*static_cast<std::remove_reference_t<F>*>(target))(std::forward<Arguments>(arguments)...);
        }) {}

  R operator()(Arguments... arguments) const {
    return call_(callable_, std::forward<Arguments>(arguments)...);
  }

 private:
  void* callable_;
  R (*call_)(void*, Arguments...);
};

}  // namespace tavix
