import { Button, cn, IconButton, Popover, PopoverContent, PopoverTrigger } from "@tavix/ui-web";
import { LayoutGrid, RectangleHorizontal, RotateCcw, Video, ZoomIn, ZoomOut } from "lucide-react";
import { ZOOM_STEP } from "./layout";
import { PILL } from "./pill";
import type { OfficeScene } from "./scene/office-scene";

export function CameraControls({ scene }: { scene: OfficeScene | undefined }) {
  const actions = [
    { label: "Front view", Icon: RectangleHorizontal, run: () => scene?.overview("front") },
    { label: "Floor plan", Icon: LayoutGrid, run: () => scene?.overview("top") },
    { label: "Reset camera", Icon: RotateCcw, run: () => scene?.overview() },
    { label: "Zoom out", Icon: ZoomOut, run: () => scene?.zoomBy(1 / ZOOM_STEP) },
    { label: "Zoom in", Icon: ZoomIn, run: () => scene?.zoomBy(ZOOM_STEP) },
  ];

  return (
    <Popover>
      <PopoverTrigger
        aria-label="Camera controls"
        render={<Button variant="ghost" className={cn(PILL, "absolute top-4 left-4 size-10 p-0")} />}
      >
        <Video />
      </PopoverTrigger>
      <PopoverContent aria-label="Camera" align="start" className="flex w-auto gap-0.5 rounded-full p-1">
        {actions.map(({ label, Icon, run }) => (
          <IconButton key={label} label={label} side="bottom" className="rounded-full" onClick={run}>
            <Icon />
          </IconButton>
        ))}
      </PopoverContent>
    </Popover>
  );
}
