import { Button, Progress } from "@tavix/ui-web";
import { deploymentLink } from "@/lib/bridge/transport";
import { pendingVersion, updates, type UpdateState } from "@/lib/bridge/updates";
import { openExternal } from "@/lib/desktop-runtime";
import { ignoreFailure } from "@/lib/errors";
import { BrandMark } from "../BrandMark";

function detail(status: UpdateState | null): string {
  if (!status || !pendingVersion(status)) return "Checking for updates…";
  if (status.phase === "error") return "Couldn't update tavix.";
  if (status.phase === "downloading") return `Downloading ${Math.floor(status.percent ?? 0)}%`;
  return status.phase === "installing" ? "Installing update…" : "Preparing update…";
}

export function UpdateScreen({ status }: { status: UpdateState | null }) {
  const version = pendingVersion(status);
  const downloadPage = deploymentLink("downloadPage");
  return (
    <main role="status" className="flex h-full flex-col items-center justify-center gap-2 p-6 text-center">
      <BrandMark className="mb-3 size-14" />
      <h1 className="text-xl font-semibold tracking-tight">
        {version ? `Update to tavix ${version}` : "tavix"}
      </h1>
      <p className="text-sm text-muted-foreground tabular-nums">{detail(status)}</p>
      {version && status?.phase === "downloading" && (
        <Progress aria-label="Download" value={status.percent ?? 0} className="mt-3 w-56" />
      )}
      {version && status?.phase === "error" && (
        <div className="mt-3 flex gap-2">
          <Button onClick={() => updates.check().catch(ignoreFailure)}>Retry</Button>
          {downloadPage && (
            <Button
              variant="outline"
              onClick={() => openExternal({ url: downloadPage }).catch(ignoreFailure)}
            >
              Download
            </Button>
          )}
        </div>
      )}
    </main>
  );
}
