const TAP_SLOP_PIXELS = 5;

/** Tells taps from the drags and pinches that steer the camera. */
export function listenForTaps(
  element: HTMLElement,
  onTap: (event: PointerEvent) => void,
  signal: AbortSignal,
): void {
  let press: PointerEvent | undefined;

  function onRelease(event: PointerEvent): void {
    const began = press;
    press = undefined;
    if (began?.pointerId !== event.pointerId) return;
    if (Math.hypot(event.clientX - began.clientX, event.clientY - began.clientY) <= TAP_SLOP_PIXELS)
      onTap(event);
  }

  function onPress(event: PointerEvent): void {
    press = event.isPrimary && event.button === 0 ? event : undefined;
  }

  element.addEventListener("pointerdown", onPress, { signal });
  element.addEventListener("pointerup", onRelease, { signal });
  element.addEventListener("pointercancel", () => (press = undefined), { signal });
}
