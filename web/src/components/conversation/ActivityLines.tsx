import { Button, cn } from "@tavix/ui-web";
import { CircleAlert, ShieldAlert, Users, Wrench } from "lucide-react";
import { Link } from "react-router";
import { chat, type Message } from "@/lib/bridge/chat";
import { errorText } from "@/lib/errors";
import { announcementPath } from "@/lib/paths";
import { Disclosure } from "../Disclosure";
import { approvalId, parseActivity } from "./activity";

export function ToolLine({ message }: { message: Message }) {
  const { tool, success, output } = parseActivity(message.payload);
  const roundtableId = tool === "team.plan" && success === true ? output?.roundtableId : undefined;
  if (typeof roundtableId === "string" && roundtableId) {
    return (
      <Button variant="outline" size="sm" render={<Link to={announcementPath(roundtableId)} />}>
        <Users />
        Open roundtable
      </Button>
    );
  }

  const Icon = success === false ? CircleAlert : Wrench;
  return (
    <p
      className={cn(
        "flex gap-2 px-1 font-mono text-xs",
        success === false ? "text-destructive" : "text-muted-foreground",
      )}
    >
      <Icon className="h-lh w-3 shrink-0" />
      <span className="min-w-0 wrap-anywhere">{message.content}</span>
    </p>
  );
}

export function ApprovalLine({ message, onError }: { message: Message; onError: (text: string) => void }) {
  const approval = parseActivity(message.payload);
  const pending = approval.status === "requested";
  const decide = (approved: boolean) =>
    chat.decide({ taskId: approvalId(approval) ?? "", approved }).catch((error) => onError(errorText(error)));

  return (
    <div className="flex flex-col gap-2.5 rounded-xl border border-warning/40 bg-card px-3.5 py-2.5 text-[0.8125rem]">
      <p className="flex gap-2 text-warning">
        <ShieldAlert className="h-lh w-4 shrink-0" />
        <span className="min-w-0 wrap-anywhere whitespace-pre-wrap">{message.content}</span>
      </p>
      {pending && approval.arguments !== undefined && (
        <Disclosure summary="Tool arguments" defaultOpen={approval.tool?.startsWith("mail.")}>
          <pre className="rounded-lg bg-background p-2.5 text-xs wrap-anywhere whitespace-pre-wrap">
            {JSON.stringify(approval.arguments, null, 2)}
          </pre>
        </Disclosure>
      )}
      {pending && (
        <div className="flex gap-2">
          <Button size="sm" onClick={() => decide(true)}>
            Allow
          </Button>
          <Button size="sm" variant="outline" onClick={() => decide(false)}>
            Deny
          </Button>
        </div>
      )}
    </div>
  );
}
