#pragma once

#include <functional>

#include <tavix/json/value.h>

#include "desktop/desktop.h"

namespace tavix::driver {

// Stands in for the shell: what the desktop would have done becomes an event. Its window never has the focus.
class RecordingDesktop final : desktop::Window, desktop::Notifier, desktop::Opener {
 public:
  using Emit = std::function<void(std::string_view name, std::string_view payload_json)>;

  explicit RecordingDesktop(Emit emit) : emit_(std::move(emit)) {}

  desktop::Desktop interfaces() { return {*this, *this, *this}; }

 private:
  void present() override {}
  bool is_focused() const override { return false; }

  Result<> notify(const std::string& title, const std::string& body) override {
    return record("driver://notification", json::Object{{"title", title}, {"body", body}});
  }

  Result<> open_url(const std::string& url) override {
    return record("driver://open", json::Object{{"url", url}});
  }
  Result<> open_folder(const std::string& path) override { return open_url("file://" + path); }

  Result<> record(std::string_view event, const json::Value& payload) {
    emit_(event, payload.dump());
    return {};
  }

  Emit emit_;
};

}  // namespace tavix::driver
