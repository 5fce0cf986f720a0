import {
  Button,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Input,
  Textarea,
} from "@tavix/ui-web";
import { useState } from "react";
import { ErrorLine } from "@/components/ErrorLine";
import { chat, type Skill } from "@/lib/bridge/chat";
import { onSubmit } from "@/lib/forms";
import { useAction } from "@/lib/use-action";

type Props = { skill?: Skill; onClose: () => void; onSaved: () => void };

/** Edits `skill`, or creates one. It is open for as long as it is mounted. */
export function SkillDialog({ skill, onClose, onSaved }: Props) {
  const [name, setName] = useState(skill?.name ?? "");
  const [description, setDescription] = useState(skill?.description ?? "");
  const [content, setContent] = useState(skill?.content ?? "");
  const { busy, error, run } = useAction();

  async function save() {
    await chat.skillSave({ id: skill?.id ?? null, name, description, content });
    onSaved();
    onClose();
  }

  return (
    <Dialog open onOpenChange={onClose}>
      <DialogContent className="sm:max-w-xl">
        <DialogHeader>
          <DialogTitle>{skill ? "Edit skill" : "New skill"}</DialogTitle>
          <DialogDescription>
            A skill is a recipe the agent can load mid-mission. The catalog only shows the name and
            description.
          </DialogDescription>
        </DialogHeader>
        <form className="flex flex-col gap-3" onSubmit={onSubmit(() => run(save))}>
          <Input
            aria-label="Skill name"
            placeholder="Name"
            value={name}
            onChange={(event) => setName(event.target.value)}
          />
          <Input
            aria-label="Skill description"
            placeholder="One-line description"
            value={description}
            onChange={(event) => setDescription(event.target.value)}
          />
          <Textarea
            aria-label="Skill instructions"
            placeholder="Instructions (markdown)"
            className="font-mono text-xs"
            rows={10}
            value={content}
            onChange={(event) => setContent(event.target.value)}
          />
          <DialogFooter className="mt-1">
            <ErrorLine error={error} className="flex-1" />
            <Button type="submit" disabled={busy || !name.trim()}>
              Save
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
