import { saveTextFile } from "@tavix/chat-ui";
import {
  Button,
  Card,
  IconButton,
  NativeSelect,
  NativeSelectOptGroup,
  NativeSelectOption,
} from "@tavix/ui-web";
import { Camera, Download } from "lucide-react";
import { Link } from "react-router";
import { chat, type ProviderView, type Screenshot } from "@/lib/bridge/chat";
import { errorText } from "@/lib/errors";
import { CHATGPT_PREFIX, modelLabel } from "@/lib/model-label";
import { isUsable } from "@/lib/providers";
import { ChatGptLogo } from "../chatgpt/ChatGptLogo";
import { chatGptPlanProblem, inheritedOptionLabel } from "./model-choice";

type Props = {
  threadId?: string;
  providers: ProviderView[];
  /** The model chosen for this mission, or "" for the inherited one. */
  model: string;
  inheritedModel: string;
  busy: boolean;
  hasError: boolean;
  onModel: (model: string) => void;
  onScreenshot: (screenshot: Screenshot) => void;
  onError: (text: string) => void;
};

export function MissionOptions(props: Props) {
  const { threadId, providers, model, inheritedModel, onError } = props;
  const selected = model || inheritedModel;
  const report = (error: unknown) => onError(errorText(error));
  const exportThread = async (id: string) =>
    saveTextFile(`thread-${id}.md`, "text/markdown", await chat.export({ threadId: id }));

  return (
    <div className="flex shrink-0 flex-col gap-2 border-b border-white/6 px-3 py-2">
      <div className="flex items-center gap-0.5">
        <NativeSelect
          size="sm"
          aria-label="Model for this mission"
          className="mr-auto w-72"
          value={model}
          disabled={props.busy}
          onChange={({ target }) => props.onModel(target.value)}
        >
          <NativeSelectOption value="">{inheritedOptionLabel(providers, inheritedModel)}</NativeSelectOption>
          {providers.map((provider) => (
            <NativeSelectOptGroup key={provider.id} label={provider.name}>
              {provider.models.map((id) => (
                <NativeSelectOption key={id} value={id} disabled={!isUsable(provider)}>
                  {modelLabel(provider, id)}
                </NativeSelectOption>
              ))}
            </NativeSelectOptGroup>
          ))}
        </NativeSelect>
        <IconButton
          size="icon-sm"
          label="Capture screen"
          onClick={() => chat.screenshot().then(props.onScreenshot, report)}
        >
          <Camera />
        </IconButton>
        <IconButton
          size="icon-sm"
          label="Export thread as markdown"
          disabled={!threadId}
          onClick={() => threadId && exportThread(threadId).catch(report)}
        >
          <Download />
        </IconButton>
      </div>
      {selected.startsWith(CHATGPT_PREFIX) && (
        <ChatGptPlan
          problem={chatGptPlanProblem(providers, selected)}
          hasError={props.hasError}
          onError={onError}
        />
      )}
    </div>
  );
}

function ChatGptPlan({
  problem,
  hasError,
  onError,
}: { problem?: string } & Pick<Props, "hasError" | "onError">) {
  const openUsage = () => chat.openChatGptUsage().catch(() => onError("Couldn't open ChatGPT settings."));
  return (
    <div className="flex flex-wrap items-center gap-2 px-1 text-xs">
      <ChatGptLogo className="size-3.5" />
      <span role="status" className={problem ? "text-warning" : "text-muted-foreground"}>
        {problem ?? "Using ChatGPT plan"}
      </span>
      <Button size="xs" variant={hasError ? "default" : "ghost"} onClick={openUsage}>
        Manage usage
      </Button>
      {problem && (
        <Button size="xs" variant="link" render={<Link to="/settings" />}>
          Settings
        </Button>
      )}
    </div>
  );
}

export function ScreenshotCard({ screenshot, onDismiss }: { screenshot: Screenshot; onDismiss: () => void }) {
  return (
    <Card className="mx-3 mt-2 flex min-h-12 items-start justify-between gap-2 overflow-hidden p-2">
      <img
        alt="Screen"
        src={`data:${screenshot.mime};base64,${screenshot.base64}`}
        className="max-h-40 min-w-0 rounded-md object-contain"
      />
      <Button size="xs" variant="ghost" aria-label="Dismiss screenshot" onClick={onDismiss}>
        Dismiss
      </Button>
    </Card>
  );
}
