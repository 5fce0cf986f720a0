/*
 * Translates key combinations into GTK's notation and binds them on the X server through
 * keybinder, one at a time. Registering waits for its outcome on the main thread, while
 * unregistering is only posted there. A new combination is bound before the old one is released,
 * so a failed registration leaves the old keys and their handler in place.
 */
#include "shell/key_grab.h"

#include <gtk/gtk.h>
#include <keybinder.h>

#include <tavix/base/text.h>

#include "shell/glib.h"

namespace tavix::shell {
namespace {

constexpr std::pair<std::string_view, GdkModifierType> modifier_names[] = {
    {"cmdorctrl", GDK_CONTROL_MASK}, {"commandorcontrol", GDK_CONTROL_MASK},
    {"ctrl", GDK_CONTROL_MASK},      {"control", GDK_CONTROL_MASK},
    {"alt", GDK_MOD1_MASK},          {"option", GDK_MOD1_MASK},
    {"shift", GDK_SHIFT_MASK},       {"super", GDK_SUPER_MASK},
    {"cmd", GDK_SUPER_MASK},         {"command", GDK_SUPER_MASK},
};

std::optional<GdkModifierType> modifier_named(std::string_view name) {
  for (const auto& [known, modifier] : modifier_names) {
    if (text::equals_ignoring_ascii_case(name, known)) return modifier;
  }
  return std::nullopt;
}

// Keys go by their X names ("Return", "F5"), or by those in lower case ("Space", "K").
guint key_named(std::string_view name) {
  if (text::equals_ignoring_ascii_case(name, "enter")) return GDK_KEY_Return;
  // Lower case goes first, so that "K" means the key k and not its shifted form. "F5" has no
  // lower-case name and is found by the second lookup, as it was written.
  const guint key = gdk_keyval_from_name(text::to_ascii_lower(name).c_str());
  return key != GDK_KEY_VoidSymbol ? key : gdk_keyval_from_name(std::string(name).c_str());
}

// "CmdOrCtrl+Alt+Space" becomes "<Primary><Alt>space".
Result<std::string> to_gtk_notation(std::string_view accelerator) {
  auto words = text::split(accelerator, "+");
  const guint key = key_named(text::trim(words.back()));
  bool is_valid = key != GDK_KEY_VoidSymbol && key != 0;
  words.pop_back();
  // Modifiers are bits, so order and repetition do not matter: "Alt+Ctrl+K" and
  // "ctrl+control+alt+k" give the same result, which lets grab() see that they are equal.
  unsigned modifiers = 0;
  for (const auto word : words) {
    const auto modifier = modifier_named(text::trim(word));
    is_valid = is_valid && modifier;
    if (modifier) modifiers |= *modifier;
  }
  if (!is_valid) return fail("\"{}\" is not a key combination.", accelerator);
  return text_or_empty(OwnedText(gtk_accelerator_name(key, static_cast<GdkModifierType>(modifiers))).get());
}

}  // namespace

KeyGrab::KeyGrab(MainThread& main_thread) : main_thread_(main_thread), is_supported_(keybinder_supported()) {
  // Without support grabbed_ stays empty, so release() does nothing, and register_shortcut()
  // refuses before it gets to keybinder.
  if (!is_supported_) return;
  keybinder_init();
  keybinder_set_use_cooked_accelerators(FALSE);
}

Result<> KeyGrab::register_shortcut(const std::string& accelerator, std::function<void()> on_press) {
  if (!is_supported_) return fail("Global shortcuts are not available on this display server.");
  return main_thread_.call([this, accelerator, on_press = std::move(on_press)]() -> Result<> {
    TRY(grab(accelerator));
    // Reached only when the keys are held; after a failure the earlier handler stays.
    on_press_ = on_press;
    return {};
  });
}

void KeyGrab::unregister_shortcut() {
  // Does not wait, so a press may still come in after this returns.
  main_thread_.post([this] { release(); });
}

Result<> KeyGrab::grab(const std::string& accelerator) {
  auto wanted = TRY(to_gtk_notation(accelerator));
  // Already bound, so registering the same keys again just replaces the handler.
  if (wanted == grabbed_) return {};
  // The binding holds `this` and looks up on_press_ at the time of the press, so a new handler
  // needs no new binding. The object must stay at its address while keys are bound.
  const auto pressed = [](const char*, void* self) { static_cast<KeyGrab*>(self)->on_press_(); };
  if (!keybinder_bind(wanted.c_str(), pressed, this))
    return fail("The shortcut {} is taken by another program, or is not on this keyboard.", accelerator);
  release();
  grabbed_ = std::move(wanted);
  return {};
}

void KeyGrab::release() {
  // Emptying grabbed_ makes a second release harmless, and keeps grab() from taking the same keys
  // for still bound later.
  if (!grabbed_.empty()) keybinder_unbind_all(std::exchange(grabbed_, {}).c_str());
}

}  // namespace tavix::shell
