import { cn } from "@tavix/ui-web";

/** Our own mark for ChatGPT connections: a speech bubble with a spark. */
export function ChatGptLogo({ className }: { className?: string }) {
  return (
    <svg aria-hidden viewBox="0 0 24 24" fill="currentColor" className={cn("size-4 shrink-0", className)}>
      <path
        fillRule="evenodd"
        d="M12 2a10 10 0 1 1 0 20H4a2 2 0 0 1-2-2v-8A10 10 0 0 1 12 2Zm0 4c-.6 3.7-2.3 5.4-6 6 3.7.6 5.4 2.3 6 6 .6-3.7 2.3-5.4 6-6-3.7-.6-5.4-2.3-6-6Z"
      />
    </svg>
  );
}
