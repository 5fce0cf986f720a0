import { ErrorLine } from "@/components/ErrorLine";
import { RetryAlert } from "@/components/RetryAlert";
import { DraftSuggestions } from "@/components/Suggestions";
import { announcementPath, teamQuery } from "@/lib/paths";
import { type RosterView, announcements } from "@/lib/bridge/announcements";
import { RequestIds } from "@/lib/request-ids";
import { Button, Label, Textarea } from "@tavix/ui-web";
import { ArrowRight } from "lucide-react";
import { type SubmitEvent, useEffect, useId, useRef, useState } from "react";
import { Link, useNavigate } from "react-router";
import { ParticipantsSection, TeamsSection } from "./AudienceSections";
import { refusalText } from "@/lib/errors";
import { RoundtableScene } from "./RoundtableScene";
import {
  audienceOf,
  EVERYONE,
  onlyTeams,
  type Selection,
  selectionOf,
  toggleAgent,
  withRoles,
} from "./selection";

type AnnouncementFormProps = {
  /** The teams selected at first; none selects everyone. */
  teams: string[];
  /** An earlier announcement whose brief and recipients are reused. */
  from: string | null;
};

export function AnnouncementForm({ teams, from }: AnnouncementFormProps) {
  const navigate = useNavigate();
  const briefId = useId();
  const briefField = useRef<HTMLTextAreaElement>(null);
  const copied = useRef(false);
  const shown = useRef(false);
  const [submissionIds] = useState(() => new RequestIds());
  const [roster, setRoster] = useState<RosterView | null>(null);
  const [rosterFailed, setRosterFailed] = useState(false);
  const [revision, setRevision] = useState(0);
  const [selection, setSelection] = useState(teams.length > 0 ? onlyTeams(teams) : EVERYONE);
  const [brief, setBrief] = useState("");
  const [acceptedBrief, setAcceptedBrief] = useState<string | null>(null);
  const [error, setError] = useState("");
  const [sending, setSending] = useState(false);

  useEffect(() => {
    shown.current = true;
    return () => void (shown.current = false);
  }, []);

  useEffect(() => {
    let active = true;
    Promise.all([
      announcements.roster(),
      from && !copied.current ? announcements.get({ id: from }) : null,
    ]).then(
      ([loaded, earlier]) => {
        if (!active) return;
        if (earlier) {
          const recipients = earlier.recipients.map(({ recipient }) => recipient);
          copied.current = true;
          setBrief(earlier.prompt);
          setSelection(selectionOf(loaded, recipients));
        }
        setRoster(loaded);
      },
      () => {
        if (!active) return;
        setRoster(null);
        setRosterFailed(true);
      },
    );
    return () => void (active = false);
  }, [from, revision]);

  const audience = audienceOf(roster, selection);
  const canSubmit = !sending && !audience.overLimit && audience.recipients.length > 0 && brief.trim() !== "";

  function reloadRoster() {
    setRosterFailed(false);
    setRevision((value) => value + 1);
  }

  function editBrief(text: string) {
    setError("");
    setBrief(text);
  }

  function select(next: Selection) {
    if (sending) return;
    setError("");
    submissionIds.forget();
    setSelection(next);
  }

  async function submit(event: SubmitEvent) {
    event.preventDefault();
    if (!canSubmit) return;
    const id = submissionIds.idFor(brief.trim());
    setSending(true);
    setError("");
    try {
      await announcements.submit({ id, prompt: brief, reviewed: audience.recipients });
      const team = selection.teams?.length === 1 ? selection.teams[0] : null;
      if (shown.current) void navigate(announcementPath(id) + teamQuery(team), { replace: true });
    } catch (cause) {
      setError(refusalText(cause, "Could not start the roundtable."));
      setSending(false);
      reloadRoster();
    }
  }

  const sections = { selection, disabled: sending, onSelect: select };
  return (
    <>
      <h1 className="text-2xl font-semibold tracking-tight">
        {selection.teams ? "Team brief" : "General announcement"}
      </h1>
      <div className="grid items-start gap-6 lg:grid-cols-[minmax(0,1fr)_26rem]">
        <div className="lg:sticky lg:top-20">
          <RoundtableScene
            participants={audience.overLimit ? [] : audience.recipients}
            gathered={sending}
            onSelect={(botId) => select(toggleAgent(selection, botId))}
          />
        </div>
        <form onSubmit={submit} className="flex flex-col gap-5">
          <div className="flex flex-col gap-2">
            <Label htmlFor={briefId}>Brief</Label>
            <Textarea
              id={briefId}
              ref={briefField}
              value={brief}
              disabled={sending || (from !== null && !roster)}
              onChange={(event) => editBrief(event.target.value)}
              className="max-h-96 min-h-40"
            />
            <DraftSuggestions
              label="Suggested team briefs"
              request={{
                field: "brief",
                draft: brief,
                context: {
                  teams: audience.teams.map(({ name }) => name),
                  participants: withRoles(roster, audience.recipients),
                },
              }}
              disabled={sending || !roster || brief === acceptedBrief}
              onChoose={(text) => {
                setAcceptedBrief(text);
                editBrief(text);
                briefField.current?.focus();
              }}
            />
          </div>
          {roster &&
            (roster.teams.length > 0 || selection.teams ? (
              <TeamsSection roster={roster} brief={brief} {...sections} />
            ) : (
              <Link to="/teams" className="w-fit text-sm text-link hover:underline">
                Browse team templates
              </Link>
            ))}
          {rosterFailed ? (
            <RetryAlert message="Could not load agents." onRetry={reloadRoster} />
          ) : (
            <ParticipantsSection roster={roster} audience={audience} {...sections} />
          )}
          <ErrorLine error={error} />
          <Button type="submit" size="lg" disabled={!canSubmit}>
            {sending ? "Starting…" : "Start roundtable"}
            {!sending && <ArrowRight />}
          </Button>
        </form>
      </div>
    </>
  );
}
