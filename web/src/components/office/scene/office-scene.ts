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
import { shellDrawsGlInSoftware } from "@/lib/bridge/transport";
import type { CameraView, Occupant } from "../layout";
import { officeModels } from "../models/office-models";
import { Workshop } from "../models/workshop";
import { CameraRig } from "./camera-rig";
import { type Area, CopiedDisplay } from "./copied-display";
import { Crowd, type Robot, screenArea } from "./crowd";
import { createFrameLoop, MIN_FRAME_MS } from "./frame-loop";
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
// Where GL is drawn on the processor, every pixel costs: frames come less often while robots only sway their
// heads, without antialiasing or more pixels than the screen's, and only around the robots that posed, and the
// page is shown only what changed (`CopiedDisplay`).
const SOFTWARE_PIXEL_RATIO = 1;
const SOFTWARE_SWAY_FRAME_MS = 200;
const SOFTWARE_RENDERERS = /llvmpipe|softpipe|swrast|swiftshader|software/i;

/** Whether `context` is drawn on the processor, as the renderer's name tells where the browser names it. */
function drawsInSoftware(context: WebGL2RenderingContext): boolean {
  const names = context.getExtension("WEBGL_debug_renderer_info");
  return SOFTWARE_RENDERERS.test(
    String(context.getParameter(names?.UNMASKED_RENDERER_WEBGL ?? context.RENDERER)),
  );
}

// Told by the shell, or learnt from the first context of the page, which is then made again without antialiasing
// where it is drawn in software. The machine does not change while the page lives.
let inSoftware: boolean | undefined = shellDrawsGlInSoftware() || undefined;

function createContext(): { canvas: HTMLCanvasElement; context: WebGL2RenderingContext; software: boolean } {
  const attempt = (software: boolean) => {
    const canvas = document.createElement("canvas");
    const context = canvas.getContext("webgl2", {
      alpha: true,
      antialias: !software,
      powerPreference: "low-power",
      preserveDrawingBuffer: software,
    });
    return { canvas, context };
  };
  let { canvas, context } = attempt(inSoftware ?? false);
  // Asked for here, because three.js would log its absence as an error, and the floor plan serves then.
  if (!context) throw new Error("WebGL is not available.");
  if (inSoftware === undefined) {
    inSoftware = drawsInSoftware(context);
    if (inSoftware) {
      context.getExtension("WEBGL_lose_context")?.loseContext();
      ({ canvas, context } = attempt(true));
      if (!context) throw new Error("WebGL is not available.");
    }
  }
  return { canvas, context, software: inSoftware };
}

/** The renderer, and the canvas that shows its pictures: its own, or where GL is drawn in software a copy. */
function createRenderer(): { renderer: WebGLRenderer; canvas: HTMLCanvasElement; display?: CopiedDisplay } {
  const { canvas: drawn, context, software } = createContext();
  const renderer = new WebGLRenderer({ canvas: drawn, context, alpha: true });
  const display = software ? new CopiedDisplay(context) : undefined;
  const canvas = display?.canvas ?? drawn;
  renderer.setPixelRatio(Math.min(devicePixelRatio, software ? SOFTWARE_PIXEL_RATIO : MAX_PIXEL_RATIO));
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
  return { renderer, canvas, display };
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
  const { renderer, canvas, display } = createRenderer();
  const software = display !== undefined;
  const life = new AbortController();
  const workshop = new Workshop();
  const models = officeModels(workshop, meetingSize);
  const crowd = new Crowd(workshop, models, meetingSize, returning);
  const markers = createMarkers(workshop, meetingSize > 0, crowd.walksFreely);
  const scene = new Scene().add(...createLights(workshop), models.room, crowd.group, markers.group);
  const requestFrame = createFrameLoop(host, paint, life.signal, { waitForKeys: software });
  // Anything but a robot posing where it stands changes the whole picture.
  let whole = true;
  const repaint = () => {
    whole = true;
    requestFrame();
  };
  const rig = new CameraRig(canvas, repaint, life.signal);
  let selected: string | undefined;
  let shownPlaces = "";
  let shownWork = "";
  let resized = true;

  function paint(frame: Frame): number | undefined {
    // Resizing blanks the canvas, so it waits for the frame that fills it again.
    if (resized) {
      const { clientWidth: width, clientHeight: height } = host;
      if (width === 0 || height === 0) return undefined;
      renderer.setSize(width, height, false);
      rig.fit(width / height);
      resized = false;
    }
    const { moved, animated, posed } = crowd.advance(frame);
    markers.follow(crowd.find(selected));
    if (moved) renderer.shadowMap.needsUpdate = true;
    if (software && !moved && !whole) {
      display?.copy(posed.flatMap((robot) => paintAround(robot) ?? []));
    } else {
      renderer.render(scene, rig.camera);
      display?.copyAll();
    }
    whole = false;
    if (!animated) return undefined;
    return software && !crowd.walking ? SOFTWARE_SWAY_FRAME_MS : MIN_FRAME_MS;
  }

  // Paints again only the part of the canvas where this robot stands, through a camera that sees only that part,
  // and answers that part in pixels of the drawing buffer.
  function paintAround(robot: Robot): Area | undefined {
    const { clientWidth: width, clientHeight: height } = host;
    // Painted last with its sign as it was, it sways only its head now.
    const area = screenArea(robot, rig.camera, width, height, { headOnly: !robot.signChanged });
    robot.signChanged = false;
    if (!area) return undefined;
    const { x, y, w, h } = area;
    rig.camera.setViewOffset(width, height, x, y, w, h);
    renderer.setViewport(x, height - y - h, w, h);
    renderer.setScissor(x, height - y - h, w, h);
    renderer.setScissorTest(true);
    renderer.render(scene, rig.camera);
    renderer.setScissorTest(false);
    renderer.setViewport(0, 0, width, height);
    rig.camera.clearViewOffset();
    const ratio = renderer.getPixelRatio();
    const [left, top] = [Math.floor(x * ratio), Math.floor(y * ratio)];
    return { x: left, y: top, w: Math.ceil((x + w) * ratio) - left, h: Math.ceil((y + h) * ratio) - top };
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
      repaint();
    }
  }

  const resizeObserver = new ResizeObserver(() => {
    resized = true;
    repaint();
  });
  resizeObserver.observe(host);
  listenForTaps(canvas, onTap, life.signal);
  renderer.domElement.addEventListener("webglcontextlost", onLost, { signal: life.signal });
  host.append(canvas);

  return {
    update(rows, selectedBotId, gathered) {
      // The agent list is reloaded often and seldom differs; an idle office must not paint for that.
      const places = JSON.stringify([rows.map((row) => row.botId), selectedBotId, gathered]);
      const work = JSON.stringify(rows.map((row) => row.working));
      if (places === shownPlaces && work === shownWork) return;
      const samePlaces = places === shownPlaces;
      [shownPlaces, shownWork] = [places, work];
      selected = selectedBotId;
      crowd.update(rows, gathered);
      // Where GL is drawn on the processor, an agent that starts or stops work is painted again alone, as its
      // head sways: the whole office with its shadows would stall the page for a frame as the agent's turn begins.
      if (software && samePlaces) return requestFrame();
      renderer.shadowMap.needsUpdate = true;
      repaint();
    },
    overview: (view) => rig.overview(view),
    zoomBy: (factor) => rig.zoomBy(factor),
    dispose() {
      life.abort();
      resizeObserver.disconnect();
      display?.dispose();
      workshop.scrap(scene);
      workshop.dispose();
      renderer.dispose();
      if (!renderer.getContext().isContextLost()) renderer.forceContextLoss();
      canvas.remove();
    },
  };
}
