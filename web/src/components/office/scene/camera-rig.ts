import { MathUtils, OrthographicCamera, Spherical, Vector3 } from "three";
import { OrbitControls } from "three/addons/controls/OrbitControls.js";
import { type CameraView, ZOOM_STEP } from "../layout";

const FOCUS = new Vector3(0, 1.33, 0);
const VIEW_OFFSETS: Record<CameraView, Vector3> = {
  iso: new Vector3(14, 14, 18),
  top: new Vector3(0, 24, 1.8),
  front: new Vector3(1, 8, 24),
};
const LIMITS = {
  enablePan: false,
  minPolarAngle: 0.07,
  maxPolarAngle: 0.44 * Math.PI,
  minAzimuthAngle: -0.2,
  maxAzimuthAngle: 1.8,
  minZoom: 0.65,
  maxZoom: 2.3,
};

/** The camera, steered by pointer and keyboard on the canvas. `onChange` is called whenever the view changes. */
export class CameraRig {
  readonly camera = new OrthographicCamera(-1, 1, 1, -1, 0.1, 100);
  private readonly controls: OrbitControls;

  private readonly keys: Record<string, () => void> = {
    "+": () => this.zoomBy(ZOOM_STEP),
    "=": () => this.zoomBy(ZOOM_STEP),
    "-": () => this.zoomBy(1 / ZOOM_STEP),
    r: () => this.overview(),
    R: () => this.overview(),
    ArrowLeft: () => this.orbit(0.13, 0),
    ArrowRight: () => this.orbit(-0.13, 0),
    ArrowUp: () => this.orbit(0, -0.1),
    ArrowDown: () => this.orbit(0, 0.1),
  };

  constructor(
    canvas: HTMLCanvasElement,
    private readonly onChange: () => void,
    signal: AbortSignal,
  ) {
    this.controls = Object.assign(new OrbitControls(this.camera, canvas), LIMITS);
    this.controls.target.copy(FOCUS);
    this.overview();
    this.controls.addEventListener("change", onChange);
    canvas.addEventListener("keydown", (event) => this.onKey(event), { signal });
    signal.addEventListener("abort", () => this.controls.dispose());
  }

  /** Frames the whole room, whatever the shape of the stage. */
  fit(aspect: number): void {
    const half = Math.max(6.35, 9.15 / aspect);
    Object.assign(this.camera, { left: -half * aspect, right: half * aspect, top: half, bottom: -half });
    this.camera.updateProjectionMatrix();
  }

  overview(view: CameraView = "iso"): void {
    this.camera.position.copy(FOCUS).add(VIEW_OFFSETS[view]);
    this.camera.zoom = 1;
    this.apply();
  }

  zoomBy(factor: number): void {
    this.camera.zoom = MathUtils.clamp(this.camera.zoom * factor, LIMITS.minZoom, LIMITS.maxZoom);
    this.apply();
  }

  private orbit(around: number, down: number): void {
    const offset = new Spherical().setFromVector3(this.camera.position.clone().sub(FOCUS));
    offset.theta += around;
    offset.phi = MathUtils.clamp(offset.phi + down, LIMITS.minPolarAngle, LIMITS.maxPolarAngle);
    this.camera.position.setFromSpherical(offset).add(FOCUS);
    this.apply();
  }

  private apply(): void {
    this.camera.updateProjectionMatrix();
    this.controls.update();
    this.onChange();
  }

  private onKey(event: KeyboardEvent): void {
    const action = this.keys[event.key];
    if (!action) return;
    event.preventDefault();
    action();
  }
}
