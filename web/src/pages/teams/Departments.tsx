import { Button } from "@tavix/ui-web";
import {
  Check,
  CodeXml,
  Handshake,
  Megaphone,
  Scale,
  TrendingUp,
  Users,
  type LucideIcon,
} from "lucide-react";
import { Caption } from "@/components/PanelPage";
import type { TeamTemplate } from "@/lib/bridge/teams";
import { missingCount, teamStatus } from "./team-status";

const ICONS: Record<string, LucideIcon> = {
  marketing: Megaphone,
  sales: Handshake,
  engineering: CodeXml,
  legal: Scale,
  growth: TrendingUp,
};

type Props = { catalog: TeamTemplate[]; chosenId: string; disabled: boolean; onChoose: (id: string) => void };

export function Departments({ catalog, chosenId, disabled, onChoose }: Props) {
  return (
    <nav aria-label="Departments" className="grid grid-cols-2 gap-2.5 sm:grid-cols-3 lg:grid-cols-5">
      {catalog.map((team) => {
        const Icon = ICONS[team.id] ?? Users;
        return (
          <Button
            key={team.id}
            variant="outline"
            className="relative h-auto gap-3 rounded-xl p-3 aria-pressed:border-primary aria-pressed:bg-muted"
            aria-label={team.name}
            aria-pressed={team.id === chosenId}
            disabled={disabled}
            onClick={() => onChoose(team.id)}
          >
            <Icon className="size-9 rounded-lg bg-white/6 p-2.5" />
            <Caption title={team.name} detail={teamStatus(team)} />
            {missingCount(team) === 0 && <Check className="absolute top-2 right-2 size-3.5 text-success" />}
          </Button>
        );
      })}
    </nav>
  );
}
