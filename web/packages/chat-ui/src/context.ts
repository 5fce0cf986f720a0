import { createContext } from "react";

/** The message being drawn. `text` is as it arrived, without any fence added for display. */
export const MessageContext = createContext({ text: "", streaming: false, draft: false });

/** Whether the content stands inside a link, and whether that link's address was refused. */
export const LinkContext = createContext<"none" | "link" | "refused">("none");
