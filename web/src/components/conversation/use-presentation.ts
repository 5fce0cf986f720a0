import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import type { ComposerHandle } from "./Composer";
import type { Presentation } from "./ConversationHeader";
import type { OfficeChat } from "./office-chat";

/** The size of the conversation's card, and where the focus goes as the card comes and goes. */
export function usePresentation({ visible, focusRequest, onClose }: OfficeChat, botLoaded: boolean) {
  const [presentation, present] = useState<Presentation>("compact");
  const card = useRef<HTMLElement>(null);
  const composer = useRef<ComposerHandle>(null);
  const answeredRequest = useRef(focusRequest);
  const minimized = presentation === "minimized";

  const focusCard = () => card.current?.focus({ preventScroll: true });
  const focusComposer = () => (composer.current ? composer.current.focus() : focusCard());

  useEffect(() => {
    if (!visible) return;
    const requested = answeredRequest.current !== focusRequest;
    answeredRequest.current = focusRequest;
    if (!minimized) focusComposer();
    else if (requested) present("compact");
    // eslint-disable-next-line react-hooks/exhaustive-deps -- focusComposer reads only refs
  }, [visible, focusRequest, minimized]);

  // Loading the bot can swap the composer for the set-up button, or back, and drop the focus with it.
  useEffect(() => {
    if (botLoaded && [card.current, document.body].some((element) => element === document.activeElement))
      focusComposer();
    // eslint-disable-next-line react-hooks/exhaustive-deps -- focusComposer reads only refs
  }, [botLoaded]);

  function handleEscape(event: KeyboardEvent) {
    // React also brings the keys of dialogs opened from here, which lie outside the card.
    const inCard = event.currentTarget.contains(event.target as Node);
    if (event.key !== "Escape" || !inCard || event.defaultPrevented || event.nativeEvent.isComposing) return;
    event.preventDefault();
    if (presentation === "expanded") present("compact");
    else onClose();
  }

  function presentAs(next: Presentation) {
    if (next === "minimized") focusCard(); // The button that was pressed is about to go.
    present(next);
  }

  return { presentation, present: presentAs, card, composer, focusComposer, handleEscape };
}
