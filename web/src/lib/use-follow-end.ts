import { type UIEvent, useLayoutEffect, useRef } from "react";

const NEAR_END_PIXELS = 24;

/**
 * The props of a scrolling box that keeps its end in view until the reader scrolls away.
 * A change of `returnKey` brings the reader back to the end.
 */
export function useFollowEnd<Box extends HTMLElement>(returnKey?: unknown) {
  const ref = useRef<Box>(null);
  const following = useRef(true);

  useLayoutEffect(() => void (following.current = true), [returnKey]);
  useLayoutEffect(() => {
    if (ref.current && following.current) ref.current.scrollTop = ref.current.scrollHeight;
  });

  function onScroll({ currentTarget: box }: UIEvent<Box>) {
    following.current = box.scrollHeight - box.scrollTop - box.clientHeight < NEAR_END_PIXELS;
  }

  return { ref, onScroll };
}
