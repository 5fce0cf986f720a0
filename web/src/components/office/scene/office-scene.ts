// The entry of the 3-D office. Import it only on demand: it brings three.js with it.
import { darkTokens } from "@tavix/ui-tokens";
import {
  AmbientLight,
  DirectionalLight,
  HemisphereLight,
  type Light,
  PCFShadowMap,
  Raycaster,
  Scene,
  Vector2,
  WebGLRenderer,
} from "three";
import type { CameraView, Occupant } from "../layout";
import { officeModels } from "../models/office-models";
import { Workshop } from "../models/workshop";
import { CameraRig } from "./camera-rig";
import { Crowd } from "./crowd";
import { createFrameLoop } from "./frame-loop";
import { createMarkers } from "./markers";
import type { Frame } from "./motion";
import { listenForTaps } from "./taps";

export type OfficeScene = {
  update(rows: readonly Occupant[], selectedBotId: string | undefined, gathered: boolean): void;
  overview(view?: CameraView): void;
  zoomBy(factor: number): void;
  dispose(): void;
};

export type OfficeSceneOptions = {
  host: HTMLElement;
  onPick(botId: string): void;
  /** The 3-D context is gone and nothing more will be drawn. */
  onLost(): void;
  /** The number of seats at the table; 0 for an office. */
  meetingSize: number;
  returning: ReadonlySet<string> | undefined;
};

const MAX_PIXEL_RATIO = 1.6;
const FLOOR_HIT_HEIGHT = 0.14;

function createRenderer(): WebGLRenderer {
  // Asked for here, because three.js would log its absence as an error, and the floor plan serves then.
  const canvas = document.createElement("canvas");
  const context = canvas.getContext("webgl2", { alpha: true, antialias: true, powerPreference: "low-power" });
  if (!context) throw new Error("WebGL is not available.");
  const renderer = new WebGLRenderer({ canvas, context, alpha: true });
  renderer.setPixelRatio(Math.min(devicePixelRatio, MAX_PIXEL_RATIO));
  Object.assign(renderer.shadowMap, {
    enabled: true,
    type: PCFShadowMap,
    autoUpdate: false,
    needsUpdate: true,
  });

  canvas.tabIndex = 0;
  canvas.className = "size-full -outline-offset-2";
  canvas.setAttribute(
    "aria-label",
    "Office camera. Use arrow keys to rotate, plus or minus to zoom, and R to reset.",
  );
  return renderer;
}

function createLights(workshop: Workshop): Light[] {
  const { foreground, faintForeground } = darkTokens;
  const sun = workshop.own(new DirectionalLight(foreground, 2.55));
  sun.position.set(2, 13, 8);
  sun.castShadow = true;
  sun.shadow.mapSize.set(1024, 1024);
  sun.shadow.normalBias = 0.026;
  Object.assign(sun.shadow.camera, { left: -10, right: 10, top: 9, bottom: -9, far: 42 });
  return [new HemisphereLight(foreground, faintForeground, 1.75), new AmbientLight(foreground, 0.38), sun];
}

export function createOfficeScene({
  host,
  onPick,
  onLost,
  meetingSize,
  returning,
}: OfficeSceneOptions): OfficeScene {
  const renderer = createRenderer();
  const canvas = renderer.domElement;
  const life = new AbortController();
  const workshop = new Workshop();
  const models = officeModels(workshop, meetingSize);
  const crowd = new Crowd(workshop, models, meetingSize, returning);
  const markers = createMarkers(workshop, meetingSize > 0, crowd.walksFreely);
  const scene = new Scene().add(...createLights(workshop), models.room, crowd.group, markers.group);
  const requestFrame = createFrameLoop(host, paint, life.signal);
  const rig = new CameraRig(canvas, requestFrame, life.signal);
  let selected: string | undefined;
  let shown = "";
  let resized = true;

  function paint(frame: Frame): boolean {
    // Resizing blanks the canvas, so it waits for the frame that fills it again.
    if (resized) {
      const { clientWidth: width, clientHeight: height } = host;
      if (width === 0 || height === 0) return false;
      renderer.setSize(width, height, false);
      rig.fit(width / height);
      resized = false;
    }
    const { moved, animated } = crowd.advance(frame);
    markers.follow(crowd.find(selected));
    if (moved) renderer.shadowMap.needsUpdate = true;
    renderer.render(scene, rig.camera);
    return animated;
  }

  function onTap({ clientX, clientY }: PointerEvent): void {
    const { left, top, width, height } = canvas.getBoundingClientRect();
    const ray = new Raycaster();
    ray.setFromCamera(
      new Vector2(((clientX - left) / width) * 2 - 1, 1 - ((clientY - top) / height) * 2),
      rig.camera,
    );
    const hit = ray.intersectObjects([models.room, crowd.group]).find(({ object }) => object.visible);
    if (!hit) return;

    const botId = crowd.ownerOf(hit.object);
    if (botId !== undefined) {
      onPick(botId);
    } else if (crowd.walksFreely && selected !== undefined && hit.point.y <= FLOOR_HIT_HEIGHT) {
      crowd.send(selected, hit.point);
      requestFrame();
    }
  }

  const resizeObserver = new ResizeObserver(() => {
    resized = true;
    requestFrame();
  });
  resizeObserver.observe(host);
  listenForTaps(canvas, onTap, life.signal);
  canvas.addEventListener("webglcontextlost", onLost, { signal: life.signal });
  host.append(canvas);

  return {
    update(rows, selectedBotId, gathered) {
      // The agent list is reloaded often and seldom differs; an idle office must not paint for that.
      const next = JSON.stringify([rows.map((row) => [row.botId, row.working]), selectedBotId, gathered]);
      if (next === shown) return;
      shown = next;
      selected = selectedBotId;
      crowd.update(rows, gathered);
      renderer.shadowMap.needsUpdate = true;
      requestFrame();
    },
    overview: (view) => rig.overview(view),
    zoomBy: (factor) => rig.zoomBy(factor),
    dispose() {
      life.abort();
      resizeObserver.disconnect();
      workshop.scrap(scene);
      workshop.dispose();
      renderer.dispose();
      if (!renderer.getContext().isContextLost()) renderer.forceContextLoss();
      canvas.remove();
    },
  };
}
