import { Button } from "@tavix/ui-web";
import { Check } from "lucide-react";
import { ErrorLine } from "@/components/ErrorLine";
import { Caption, Note, RowList } from "@/components/PanelPage";
import type { Permissions } from "./use-permissions";

export function PermissionRows({ permissions }: { permissions: Permissions }) {
  const { state, visible, attempted, busy, error, request, openSettings } = permissions;
  return (
    <>
      <RowList>
        {visible.map(({ key, label, purpose }) => {
          const refused = attempted.includes(key) && !state[key];
          return (
            <li key={key} className="flex flex-wrap items-center gap-x-2 gap-y-1">
              <Caption title={label} detail={purpose} />
              {refused && (
                <Button variant="ghost" size="sm" onClick={() => openSettings(key)}>
                  Settings
                </Button>
              )}
              {state[key] ? (
                <Check role="img" aria-label={`${label} allowed`} className="size-4 text-success" />
              ) : (
                <Button
                  variant="outline"
                  size="sm"
                  aria-label={`Allow ${label}`}
                  disabled={busy}
                  onClick={() => request(key)}
                >
                  Allow
                </Button>
              )}
              {refused && key === "screenRecording" && (
                <Note className="basis-full text-xs text-warning">Restart tavix after enabling it.</Note>
              )}
            </li>
          );
        })}
      </RowList>
      <ErrorLine error={error} />
    </>
  );
}
