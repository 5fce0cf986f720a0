import { Card } from "@tavix/ui-web";
import { useEffect, useState, type ReactNode } from "react";
import { updateBlocksApp, useUpdates } from "@/lib/bridge/updates";
import { fetchRuntimeHealth } from "@/lib/desktop-runtime";
import { BrandMark } from "../BrandMark";
import { UpdateScreen } from "./UpdateScreen";

type Health = "checking" | "ready" | "unreachable";

/** Shows the interface only while the back end answers and no update is waiting. */
export function LocalRuntimeGate({ children }: { children: ReactNode }) {
  const [health, setHealth] = useState<Health>("checking");
  const update = useUpdates();

  useEffect(() => {
    fetchRuntimeHealth().then(
      ({ rpcReady }) => setHealth(rpcReady ? "ready" : "unreachable"),
      () => setHealth("unreachable"),
    );
  }, []);

  if (health !== "ready") return <HealthCard unreachable={health === "unreachable"} />;
  return updateBlocksApp(update) ? <UpdateScreen status={update} /> : children;
}

function HealthCard({ unreachable }: { unreachable: boolean }) {
  return (
    <main className="grid h-full place-items-center">
      <Card role="status" className="flex w-[min(28rem,90%)] items-center gap-4 p-5">
        <BrandMark className="size-14" />
        <div className="text-muted-foreground">
          <h1 className="text-base font-semibold text-foreground">tavix</h1>
          <p>Runtime: local</p>
          <p className={unreachable ? "text-destructive" : undefined}>
            {unreachable ? "Health: runtime unreachable" : "Health: checking…"}
          </p>
        </div>
      </Card>
    </main>
  );
}
