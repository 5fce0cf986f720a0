import {
  useEffect,
  useId,
  useLayoutEffect,
  useRef,
  useState,
  type ClipboardEvent,
  type KeyboardEvent,
  type RefObject,
  type SyntheticEvent,
} from "react";
import { ComposerTextarea } from "../ComposerTextarea";
import { CommandMenu, type CommandsStatus } from "./CommandMenu";
import {
  commandQuery,
  insertReference,
  loadMissionCommands,
  matchCommands,
  type MissionCommand,
} from "./commands";

/** WebKit ends a composition before it sends the Enter that confirmed it, and marks that key with this code. */
const IME_KEY_CODE = 229;

type Commands = { status: CommandsStatus; commands: MissionCommand[] };
const LOADING: Commands = { status: "loading", commands: [] };

/** Loaded afresh each time the menu opens. */
function useMissionCommands(open: boolean): Commands {
  const [state, setState] = useState(LOADING);
  useEffect(() => {
    if (!open) return;
    let active = true;
    loadMissionCommands().then(
      (commands) => active && setState({ status: "loaded", commands }),
      () => active && setState({ status: "failed", commands: [] }),
    );
    return () => {
      active = false;
      setState(LOADING);
    };
  }, [open]);
  return state;
}

type Props = {
  ref: RefObject<HTMLTextAreaElement | null>;
  value: string;
  hidden: boolean;
  readOnly: boolean;
  onChange: (text: string) => void;
  onSend: () => void;
  onPaste: (event: ClipboardEvent) => void;
  /** A key that the field and its menu leave alone. */
  onOtherKey?: (event: KeyboardEvent<HTMLTextAreaElement>) => void;
};

/** The message field, with its keys and its "/" menu. */
export function MissionMessageInput(props: Props) {
  const { ref, value, hidden, readOnly, onChange, onSend, onPaste, onOtherKey } = props;
  const menuId = useId();
  const [caret, setCaret] = useState<number | null>(null);
  const [dismissedText, setDismissedText] = useState<string | null>(null);
  const [wantedHighlight, setHighlight] = useState(0);
  const composing = useRef(false);
  const pendingCaret = useRef<number | null>(null);

  const query =
    caret === null || hidden || readOnly || value === dismissedText ? undefined : commandQuery(value, caret);
  const open = query !== undefined;
  const { status, commands } = useMissionCommands(open);
  const matches = open ? matchCommands(commands, query) : [];
  const highlight = Math.min(wantedHighlight, matches.length - 1);
  const highlighted = matches[highlight];

  useLayoutEffect(() => {
    const position = pendingCaret.current;
    if (position === null) return;
    pendingCaret.current = null;
    ref.current?.focus({ preventScroll: true });
    ref.current?.setSelectionRange(position, position);
  }, [value, ref]);

  function trackCaret({ currentTarget: field }: SyntheticEvent<HTMLTextAreaElement>) {
    setCaret(field.selectionStart === field.selectionEnd ? field.selectionStart : null);
  }

  function insert({ reference }: MissionCommand) {
    if (caret === null) return;
    const inserted = insertReference(value, caret, reference);
    pendingCaret.current = inserted.caret;
    setDismissedText(inserted.text);
    onChange(inserted.text);
  }

  function handleKey(event: KeyboardEvent<HTMLTextAreaElement>) {
    if (composing.current || event.nativeEvent.isComposing || event.keyCode === IME_KEY_CODE) return;
    if (event.key === "Enter" && !event.shiftKey) {
      if (highlighted) insert(highlighted);
      else if (!open || status !== "loading") onSend();
    } else if (event.key === "Escape" && open) {
      setDismissedText(value);
    } else if (highlighted && (event.key === "ArrowDown" || event.key === "ArrowUp")) {
      setHighlight((highlight + (event.key === "ArrowDown" ? 1 : -1) + matches.length) % matches.length);
    } else {
      onOtherKey?.(event);
      return;
    }
    event.preventDefault();
  }

  return (
    <>
      {open && (
        <CommandMenu
          id={menuId}
          status={status}
          commands={matches}
          highlighted={highlight}
          onChoose={insert}
        />
      )}
      <ComposerTextarea
        ref={ref}
        value={value}
        hidden={hidden}
        readOnly={readOnly}
        placeholder="Describe a goal or ask anything…"
        role="combobox"
        aria-label="Message"
        aria-keyshortcuts="Enter Shift+Enter"
        aria-autocomplete="list"
        aria-expanded={open}
        aria-controls={open ? menuId : undefined}
        aria-activedescendant={highlighted && `${menuId}-${highlight}`}
        onChange={(event) => {
          trackCaret(event);
          setDismissedText(null);
          setHighlight(0);
          onChange(event.target.value);
        }}
        onFocus={trackCaret}
        onSelect={trackCaret}
        onBlur={() => setCaret(null)}
        onCompositionStart={() => (composing.current = true)}
        onCompositionEnd={() => (composing.current = false)}
        onKeyDown={handleKey}
        onPaste={onPaste}
      />
    </>
  );
}
