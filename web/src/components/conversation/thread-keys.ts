// The keys that scroll a thread while its composer has the focus.

/**
 * Whether a key pressed in the composer's field is the thread's. PageUp and PageDown are, unless the field holds more
 * text than it shows and pages through its own; Home and End are while the field is empty, as they move the caret in
 * one that holds text. The arrows, and keys with Shift, Ctrl, Alt or Meta, which select or move in the text, stay
 * the field's.
 */
export function threadTakesKey(event: KeyboardEvent, field: HTMLTextAreaElement): boolean {
  if (event.shiftKey || event.ctrlKey || event.altKey || event.metaKey) return false;
  if (event.key === "PageUp" || event.key === "PageDown") return field.scrollHeight <= field.clientHeight;
  if (event.key === "Home" || event.key === "End") return field.value === "";
  return false;
}
