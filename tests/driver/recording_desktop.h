/*
 * Gives the app a desktop without a screen: notifications, opened links and folders, picker
 * requests and restarts go to the emit callback as events with a JSON payload, and the rest has no
 * effect. Answers flow back only through answer_picker, which queues them for pick_folder to take
 * in order. The two may run on different threads and share the queue under one mutex. The object
 * must outlive whatever uses its interfaces().
 */
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>

#include <tavix/base/mutex.h>
#include <tavix/json/value.h>

#include "desktop/desktop.h"

namespace tavix::driver {

// Stands in for the shell: what the desktop would have done becomes an event. Its window never has the focus.
class RecordingDesktop final : desktop::Window,
                               desktop::Notifier,
                               desktop::Opener,
                               desktop::FolderPicker,
                               desktop::Badge,
                               desktop::GlobalShortcut,
                               desktop::Lifecycle {
 public:
  using Emit = std::function<void(std::string_view name, std::string_view payload_json)>;

  explicit RecordingDesktop(Emit emit) : emit_(std::move(emit)) {}

  // The bases are private, so this is the one way to reach them from outside.
  desktop::Desktop interfaces() { return {*this, *this, *this, *this, *this, *this, *this, background_}; }

  // What the user does in the open folder picker, or else in the next one. Nothing cancels it.
  void answer_picker(std::optional<std::string> folder) {
    const MutexLock lock(picker_mutex_);
    picker_answers_.push_back(std::move(folder));
    picker_answered_.notify_all();
  }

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

  std::optional<std::string> pick_folder(const std::string& title, std::stop_token stop) override {
    // Emitted before the wait, so that a test can see the picker open and then answer it.
    record("driver://pick-folder", json::Object{{"title", title}}).ignore();
    MutexLock lock(picker_mutex_);
    // The wait gives false only when a stop is requested while the queue is empty; an answer
    // already queued still wins.
    if (!lock.wait(picker_answered_, stop,
                   [&]() REQUIRES(picker_mutex_) { return !picker_answers_.empty(); }))
      return std::nullopt;
    auto folder = std::move(picker_answers_.front());
    picker_answers_.pop_front();
    return folder;
  }

  void set_badge(std::uint32_t) override {}
  // Registration succeeds but the callback is dropped, so the shortcut never fires.
  Result<> register_shortcut(const std::string&, std::function<void()>) override { return {}; }
  void unregister_shortcut() override {}
  void restart() override { emit_("driver://restart", "null"); }

  Result<> record(std::string_view event, const json::Value& payload) {
    emit_(event, payload.dump());
    return {};
  }

  Emit emit_;

  Mutex picker_mutex_;
  std::condition_variable_any picker_answered_;
  std::deque<std::optional<std::string>> picker_answers_ GUARDED_BY(picker_mutex_);

  desktop::BackgroundState background_;
};

}  // namespace tavix::driver
