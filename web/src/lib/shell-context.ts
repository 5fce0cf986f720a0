import { useOutletContext } from "react-router";

export type ShellContext = { reloadAgents: () => void };

/** For pages in the side panel: call `reloadAgents` after changing bots, so that the office follows. */
export const useShell = () => useOutletContext<ShellContext>();
