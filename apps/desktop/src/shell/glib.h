// GLib's objects and signals in C++ terms.
#pragma once

#include <string>
#include <utility>

#include <glib-object.h>

#include <tavix/base/c_handle.h>
#include <tavix/base/result.h>

namespace tavix::shell {

template <typename T>
using Object = CHandle<T, g_object_unref>;
using OwnedText = CHandle<char, g_free>;

// A further reference to an object that someone else owns.
template <typename T>
Object<T> retain(T* object) {
  return Object<T>(static_cast<T*>(g_object_ref(object)));
}

inline std::string text_or_empty(const char* text) {
  return text != nullptr ? text : "";
}

// Stands where a function wants a GError**.
class ErrorSlot {
 public:
  ErrorSlot() = default;
  ErrorSlot(const ErrorSlot&) = delete;
  ErrorSlot& operator=(const ErrorSlot&) = delete;
  ~ErrorSlot() { g_clear_error(&error_); }

  GError** out() { return &error_; }
  std::unexpected<Error> failure() const {
    return fail(error_ != nullptr ? error_->message : "unknown error");
  }

 private:
  GError* error_ = nullptr;
};

namespace detail {

template <typename Handler, typename Returned, typename... Parameters>
GCallback trampoline(Returned (Handler::*)(Parameters...) const) {
  return reinterpret_cast<GCallback>(+[](Parameters... parameters, gpointer handler) {
    return (*static_cast<Handler*>(handler))(parameters...);
  });
}

}  // namespace detail

// The lambda must take exactly the signal's parameters, starting with the instance, and return its type.
// It lives as long as the instance.
template <typename Handler>
void connect(gpointer instance, const char* signal, Handler handler, GConnectFlags flags = {}) {
  g_signal_connect_data(
      instance, signal, detail::trampoline(&Handler::operator()), new Handler(std::move(handler)),
      [](gpointer kept, GClosure*) { delete static_cast<Handler*>(kept); }, flags);
}

}  // namespace tavix::shell
