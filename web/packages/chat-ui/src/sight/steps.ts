// Whether a notch or a key over the list is the list's to take.

/** Whether an element between the target and the list scrolls itself in that direction. */
function scrollsInside(target: EventTarget | null, scroller: HTMLElement, down: boolean): boolean {
  for (let element = target instanceof Element ? target : null; element && element !== scroller;) {
    if (
      element.scrollHeight > element.clientHeight &&
      /auto|scroll/.test(getComputedStyle(element).overflowY)
    ) {
      const room = down ? element.scrollHeight - element.clientHeight - element.scrollTop : element.scrollTop;
      if (room >= 1) return true;
    }
    element = element.parentElement;
  }
  return false;
}

/**
 * Whether the list follows a step in that direction itself: one that it cannot follow, such as down at its end, or
 * that a box inside it takes, stays the browser's.
 */
export function listTakes(target: EventTarget | null, scroller: HTMLElement, down: boolean): boolean {
  const room = down
    ? -scroller.scrollTop
    : scroller.scrollTop + scroller.scrollHeight - scroller.clientHeight;
  return !(room < 1 || scrollsInside(target, scroller, down));
}
