import type { ReactNode } from "react";
import { Note, RowList, Section } from "@/components/PanelPage";
import { useSystem } from "@/lib/bridge/system";
import { ignoreFailure } from "@/lib/errors";
import { OnOffButton } from "./OnOffButton";

const SUMMON_ACCELERATOR = "CmdOrCtrl+Alt+Space";

export function SystemSection() {
  const system = useSystem();
  if (!system) return null;
  const { background, autostart, shortcut } = system;

  return (
    <Section title="System">
      <RowList>
        <SystemRow
          label="Keep running in background"
          note="Closing the window hides it to the menu bar; reopen from the tray, or quit there."
          on={background}
          set={system.setBackground}
        />
        <SystemRow label="Launch at login" on={autostart} set={system.setAutostart} />
        <SystemRow
          label="Summon shortcut"
          note={shortcut && <kbd className="font-mono">{shortcut}</kbd>}
          on={shortcut !== null}
          set={(on) => system.setShortcut(on ? SUMMON_ACCELERATOR : null)}
        />
      </RowList>
    </Section>
  );
}

type SystemRowProps = { label: string; note?: ReactNode; on: boolean; set: (on: boolean) => Promise<void> };

function SystemRow({ label, note, on, set }: SystemRowProps) {
  return (
    <li className="flex items-center justify-between gap-4">
      <div>
        <p className="font-medium">{label}</p>
        {note && <Note className="text-xs">{note}</Note>}
      </div>
      <OnOffButton label={label} on={on} onToggle={() => set(!on).catch(ignoreFailure)} />
    </li>
  );
}
