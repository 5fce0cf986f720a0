// Where GL is drawn on the processor, WebKit puts a WebGL canvas together with the rest of the window again as a
// whole for every frame that it shows, however little of it changed: for a swaying head that is most of what a
// frame costs. There the scene is drawn out of sight, and each part of it that changed is copied to a 2-D canvas,
// which the page paints on the processor, and only around what changed.
//
// Reading pixels back makes the page's thread wait until the processor has drawn them, even into a buffer of
// GL's own. So a frame only marks where its drawing ends with a fence, and its areas are read once GL says that
// it has passed the fence: then nothing is left to wait for. The page shows each frame a little after it was
// drawn.

export type Area = { x: number; y: number; w: number; h: number };
export type Size = { width: number; height: number };

/** One area's pixels as a picture's rows: top first and unpremultiplied. */
export type Piece = { area: Area; pixels: Uint8ClampedArray<ArrayBuffer> };

/**
 * Turns rows of GL's premultiplied pixels, the bottom row first, into a picture's unpremultiplied pixels, the
 * top row first.
 */
export function toPicture(pixels: Uint8Array, into: Uint8ClampedArray, width: number, height: number): void {
  const rowBytes = width * 4;
  for (let row = 0; row < height; ++row) {
    const from = (height - 1 - row) * rowBytes;
    const to = row * rowBytes;
    into.set(pixels.subarray(from, from + rowBytes), to);
    for (let at = to; at < to + rowBytes; at += 4) {
      const alpha = into[at + 3]!;
      if (alpha === 255 || alpha === 0) continue;
      const scale = 255 / alpha;
      into[at] = into[at]! * scale;
      into[at + 1] = into[at + 1]! * scale;
      into[at + 2] = into[at + 2]! * scale;
    }
  }
}

/** The areas that frames drew, waiting for GL to finish drawing them. */
type Waiting = { areas: Area[]; size: Size | undefined; fence: WebGLSync; frames: number };

// How often the frame on its way is looked at: the processor draws a swaying head in a few milliseconds.
const LOOK_AGAIN_MS = 4;
// Frames that may be on their way at once; one more waits for GL, so the picture is never further behind.
const MOST_ON_THEIR_WAY = 2;

/**
 * Reads areas of `gl`'s drawing buffer once GL has drawn them, and hands them to `land`. A frame drawn while
 * another is on its way joins it, and both are read when the later is drawn: the buffer then holds both, as the
 * later left them. `size` is the drawing buffer's when a frame was drawn whole.
 */
export class ReadBack {
  private waiting: Waiting | undefined;
  private pixels = new Uint8Array(0);
  private timer: ReturnType<typeof setTimeout> | undefined;

  constructor(
    private readonly gl: WebGL2RenderingContext,
    private readonly land: (pieces: Piece[], size: Size | undefined) => void,
  ) {}

  /** After a frame has drawn `areas`, in pixels of the drawing buffer from its top left. */
  drawn(areas: readonly Area[], size?: Size): void {
    const { gl } = this;
    if (gl.isContextLost()) return this.drop();
    const fence = gl.fenceSync(gl.SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (!fence) throw new Error("GL made no fence for the frame drawn.");
    gl.flush();
    const before = this.waiting;
    if (before) gl.deleteSync(before.fence);
    this.waiting = {
      // A whole frame holds all that came before it.
      areas: size || !before ? [...areas] : [...before.areas, ...areas],
      size: size ?? before?.size,
      fence,
      frames: (before?.frames ?? 0) + 1,
    };
    if (this.waiting.frames > MOST_ON_THEIR_WAY) this.landNow();
    else this.timer ??= setTimeout(() => this.look(), LOOK_AGAIN_MS);
  }

  /** Stops looking, and forgets what is on its way. */
  dispose(): void {
    this.drop();
  }

  private look(): void {
    this.timer = undefined;
    const { gl, waiting } = this;
    if (!waiting) return;
    if (gl.isContextLost()) return this.drop();
    if (gl.getSyncParameter(waiting.fence, gl.SYNC_STATUS) === gl.SIGNALED) this.landNow();
    else this.timer = setTimeout(() => this.look(), LOOK_AGAIN_MS);
  }

  /** Reads and lands what is waiting, waiting for GL if it has not drawn it yet. */
  private landNow(): void {
    const { gl } = this;
    const { areas, size, fence } = this.waiting!;
    this.drop();
    gl.deleteSync(fence);
    const [width, height] = [gl.drawingBufferWidth, gl.drawingBufferHeight];
    const pieces = areas.flatMap((area) => {
      // Cut to the buffer, which may have shrunk since the area was drawn.
      const [left, top] = [Math.max(0, area.x), Math.max(0, area.y)];
      const [w, h] = [Math.min(width, area.x + area.w) - left, Math.min(height, area.y + area.h) - top];
      if (w <= 0 || h <= 0) return [];
      const bytes = w * h * 4;
      if (this.pixels.length < bytes) this.pixels = new Uint8Array(bytes);
      const pixels = this.pixels.subarray(0, bytes);
      gl.readPixels(left, height - top - h, w, h, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
      const picture = new Uint8ClampedArray(bytes);
      toPicture(pixels, picture, w, h);
      return [{ area: { x: left, y: top, w, h }, pixels: picture }];
    });
    this.land(pieces, size);
  }

  private drop(): void {
    clearTimeout(this.timer);
    this.timer = undefined;
    // A lost context took its fence with it.
    if (this.waiting && !this.gl.isContextLost()) this.gl.deleteSync(this.waiting.fence);
    this.waiting = undefined;
  }
}

/** The 2-D canvas that shows what `gl` drew into its drawing buffer, one changed area at a time. */
export class CopiedDisplay {
  readonly canvas = document.createElement("canvas");
  private readonly picture: CanvasRenderingContext2D;
  private readonly reading: ReadBack;

  constructor(private readonly gl: WebGL2RenderingContext) {
    const picture = this.canvas.getContext("2d");
    if (!picture) throw new Error("A 2-D canvas is not available.");
    this.picture = picture;
    this.reading = new ReadBack(gl, (pieces, size) => this.show(pieces, size));
  }

  /** Copies the whole drawing buffer, of which the canvas takes the size. */
  copyAll(): void {
    const { drawingBufferWidth: width, drawingBufferHeight: height } = this.gl;
    this.reading.drawn([{ x: 0, y: 0, w: width, h: height }], { width, height });
  }

  /** Copies `areas`, in pixels of the drawing buffer from its top left. */
  copy(areas: readonly Area[]): void {
    if (areas.length) this.reading.drawn(areas);
  }

  dispose(): void {
    this.reading.dispose();
  }

  private show(pieces: Piece[], size: Size | undefined): void {
    if (size && (this.canvas.width !== size.width || this.canvas.height !== size.height))
      Object.assign(this.canvas, size);
    for (const { area, pixels } of pieces)
      this.picture.putImageData(new ImageData(pixels, area.w, area.h), area.x, area.y);
  }
}
