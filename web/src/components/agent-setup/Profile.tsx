import { Button } from "@tavix/ui-web";
import { IdCard } from "lucide-react";
import { useState } from "react";
import { Disclosure } from "@/components/Disclosure";
import { chat, type Bot } from "@/lib/bridge/chat";
import type { Action } from "@/lib/use-action";

export function Profile({ bot, action }: { bot: Bot; action: Action }) {
  const [profile, setProfile] = useState(bot.professionalProfile);

  if (!profile) {
    const create = async () =>
      setProfile((await chat.createBotProfile({ botId: bot.id })).professionalProfile);
    return (
      <Button
        variant="outline"
        className="self-start"
        disabled={action.busy}
        onClick={() => action.run(create)}
      >
        <IdCard /> Create professional profile
      </Button>
    );
  }

  return (
    <Disclosure summary={`${profile.fullName} · ${profile.title}`}>
      <div className="max-h-48 overflow-y-auto text-xs leading-relaxed text-muted-foreground [&>*+*]:mt-2">
        <h3 className="font-semibold text-foreground">Simulated résumé</h3>
        <p>
          Age {profile.age} · {profile.seniority} · {profile.experienceYears} years
        </p>
        <p>{profile.summary}</p>
        <p>{profile.skills.join(", ")}</p>
        {profile.career.map(({ title, fromYear, toYear, responsibility, project }, index) => (
          <div key={index} className="border-l border-white/12 pl-3">
            <p className="font-medium text-foreground">
              {title} · {fromYear}–{toYear}
            </p>
            <p>{responsibility}</p>
            <p>{project}</p>
          </div>
        ))}
      </div>
    </Disclosure>
  );
}
