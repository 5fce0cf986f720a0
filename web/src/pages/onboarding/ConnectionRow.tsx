import { Badge } from "@tavix/ui-web";
import { Check } from "lucide-react";
import type { ReactNode } from "react";
import { Caption } from "@/components/PanelPage";
import type { ApiProvider } from "./api-providers";

type Props = Pick<ApiProvider, "name" | "description" | "icon"> & {
  connected: boolean;
  /** The way to connect; it gives way to a badge once connected. */
  action: ReactNode;
  children?: ReactNode;
};

export function ConnectionRow({ name, description, icon: Icon, connected, action, children }: Props) {
  return (
    <div className="flex flex-col gap-3 px-3.5 py-2.5">
      <div className="flex items-center gap-3">
        <Icon className="size-9 shrink-0 rounded-lg bg-white/6 p-[9px]" />
        <Caption title={name} detail={description} />
        {connected ? (
          <Badge role="status" className="h-6 bg-success/15 text-success">
            <Check /> Connected
          </Badge>
        ) : (
          action
        )}
      </div>
      {children}
    </div>
  );
}
