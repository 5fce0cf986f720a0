#pragma once

#include "desktop/desktop.h"
#include "output.h"

namespace tavix::driver {

// Stands in for the shell: what the desktop would have done becomes an event. Its window never has the focus.
class RecordingDesktop final : desktop::Window, desktop::Notifier, desktop::Opener {
 public:
  explicit RecordingDesktop(Output& output) : output_(output) {}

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
    output_.event(event, payload.dump());
    return {};
  }

  Output& output_;
};

}  // namespace tavix::driver
