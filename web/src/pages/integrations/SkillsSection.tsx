import { Badge, Button } from "@tavix/ui-web";
import { Plus } from "lucide-react";
import { useState } from "react";
import { Caption, Note, RowList, Section } from "@/components/PanelPage";
import { chat, type Skill } from "@/lib/bridge/chat";
import type { Run } from "@/lib/use-action";
import type { Live } from "@/lib/use-live";
import { EntryForm } from "./EntryForm";
import { RowButton } from "./RowButton";
import { SkillDialog } from "./SkillDialog";

export function SkillsSection({ skills, run }: { skills: Live<Skill[]>; run: Run }) {
  const [editing, setEditing] = useState<{ skill?: Skill } | null>(null);

  return (
    <Section title="Skills">
      <RowList>
        {skills.data?.map((skill) => (
          <li key={skill.id} className="flex items-center gap-1">
            <Caption title={skill.name} detail={skill.description} />
            {skill.source === "user" ? (
              <>
                <RowButton onClick={() => setEditing({ skill })}>Edit</RowButton>
                <RowButton
                  aria-label={`Remove ${skill.name}`}
                  onClick={() => run(() => chat.skillRemove({ id: skill.id }).then(skills.refresh))}
                >
                  Remove
                </RowButton>
              </>
            ) : (
              <Badge variant="outline" className="ml-2">
                {skill.source}
              </Badge>
            )}
          </li>
        ))}
      </RowList>
      {skills.data?.length === 0 && <Note>No skills yet. Create one to teach the workforce a recipe.</Note>}
      <Button variant="outline" className="self-start" onClick={() => setEditing({})}>
        <Plus /> New skill
      </Button>
      <EntryForm
        label="Skill URL"
        placeholder="https://example.com/skills/review/SKILL.md"
        action="Install"
        actionLabel="Install skill from URL"
        run={run}
        submit={(url) => chat.skillInstallFromUrl({ url }).then(skills.refresh)}
      />
      {editing && (
        <SkillDialog skill={editing.skill} onClose={() => setEditing(null)} onSaved={skills.refresh} />
      )}
    </Section>
  );
}
