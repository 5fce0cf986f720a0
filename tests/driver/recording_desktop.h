#pragma once

#include <functional>

#include <tavix/json/value.h>

#include "desktop/desktop.h"

namespace tavix::driver {

// Stands in for the shell: what the desktop would have done becomes an event. Its window never has the focus.
class RecordingDesktop final : desktop::Window,
                               desktop::Notifier,
                               desktop::Opener,
                               desktop::Badge,
                               desktop::GlobalShortcut,
                               desktop::Lifecycle {
 public:
  using Emit = std::function<void(std::string_view name, std::string_view payload_json)>;

  explicit RecordingDesktop(Emit emit) : emit_(std::move(emit)) {}

  desktop::Desktop interfaces() { return {*this, *this, *this, *this, *this, *this, background_}; }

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

  void set_badge(std::uint32_t) override {}
  Result<> register_shortcut(const std::string&, std::function<void()>) override { return {}; }
  void unregister_shortcut() override {}
  void restart() override { emit_("driver://restart", "null"); }

  Result<> record(std::string_view event, const json::Value& payload) {
    emit_(event, payload.dump());
    return {};
  }

  Emit emit_;

  desktop::BackgroundState background_;
};

}  // namespace tavix::driver
