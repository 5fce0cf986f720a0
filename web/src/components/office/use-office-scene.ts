import { useEffect, useEffectEvent, useRef, useState } from "react";
import type { OfficeScene, OfficeSceneOptions } from "./scene/office-scene";

type Options = Pick<OfficeSceneOptions, "onPick" | "meetingSize" | "returning">;

/** Keeps a 3-D scene in the element given `hostRef`. `unavailable` turns true for good once there can be none. */
export function useOfficeScene({ onPick, meetingSize, returning }: Options) {
  const hostRef = useRef<HTMLDivElement>(null);
  const [scene, setScene] = useState<OfficeScene>();
  const [unavailable, setUnavailable] = useState(() => typeof WebGL2RenderingContext === "undefined");
  const pick = useEffectEvent(onPick);
  const currentReturning = useEffectEvent(() => returning);
  // Callers may make an equal set on every render, and a rebuild would restart the walk.
  const returningKey = returning && JSON.stringify([...returning].sort());

  useEffect(() => {
    const host = hostRef.current;
    if (!host || unavailable) return;
    const giveUp = () => setUnavailable(true);
    let active = true;
    let built: OfficeScene | undefined;

    import("./scene/office-scene")
      .then(({ createOfficeScene }) => {
        if (!active) return;
        built = createOfficeScene({
          host,
          onPick: pick,
          onLost: giveUp,
          meetingSize,
          returning: currentReturning(),
        });
        setScene(built);
      })
      .catch(giveUp);

    return () => {
      active = false;
      built?.dispose();
      setScene(undefined);
    };
  }, [unavailable, meetingSize, returningKey]);

  return { hostRef, scene, unavailable };
}
