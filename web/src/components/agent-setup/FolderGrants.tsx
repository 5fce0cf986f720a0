import { Button } from "@tavix/ui-web";
import { FolderPlus } from "lucide-react";
import { chat, type GrantView } from "@/lib/bridge/chat";
import { errorText } from "@/lib/errors";
import { accessLabel, withoutPath } from "@/lib/grants";

type Props = {
  grants: GrantView[];
  onChange: (grants: GrantView[]) => void;
  onError: (error: string) => void;
};

export function FolderGrants({ grants, onChange, onError }: Props) {
  async function addFolder() {
    try {
      const path = await chat.pickFolder();
      if (path && !grants.some((grant) => grant.path === path)) onChange([...grants, { path, access: "rw" }]);
    } catch (failure) {
      onError(errorText(failure));
    }
  }

  return (
    <fieldset className="flex min-w-0 flex-col gap-1.5">
      <legend className="mb-2 text-[0.8125rem] font-medium">Allowed folders</legend>
      {grants.map((grant, index) => (
        <div key={index} className="flex items-center gap-1 rounded-lg border py-1 pr-1 pl-3">
          <span title={grant.path} className="flex-1 truncate font-mono text-xs text-faint-foreground">
            {grant.path}
          </span>
          <Button
            variant="ghost"
            size="sm"
            aria-label={`Access for ${grant.path}`}
            onClick={() =>
              onChange(grants.with(index, { ...grant, access: grant.access === "rw" ? "ro" : "rw" }))
            }
          >
            {accessLabel(grant)}
          </Button>
          <Button
            variant="ghost"
            size="sm"
            aria-label={`Remove ${grant.path}`}
            onClick={() => onChange(withoutPath(grants, grant.path))}
          >
            Remove
          </Button>
        </div>
      ))}
      <Button variant="outline" size="sm" className="self-start" onClick={addFolder}>
        <FolderPlus /> Add folder
      </Button>
    </fieldset>
  );
}
