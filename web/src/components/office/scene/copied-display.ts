// Where GL is drawn on the processor, WebKit puts a WebGL canvas together with the rest of the window again as a
// whole for every frame that it shows, however little of it changed: for a swaying head that is most of what a
// frame costs. There the scene is drawn out of sight, and each part of it that changed is copied to a 2-D canvas,
// which the page paints on the processor, and only around what changed.

export type Area = { x: number; y: number; w: number; h: number };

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

/** The 2-D canvas that shows what `gl` drew into its drawing buffer, one changed area at a time. */
export class CopiedDisplay {
  readonly canvas = document.createElement("canvas");
  private readonly picture: CanvasRenderingContext2D;
  private pixels = new Uint8Array(0);

  constructor(private readonly gl: WebGL2RenderingContext) {
    const picture = this.canvas.getContext("2d");
    if (!picture) throw new Error("A 2-D canvas is not available.");
    this.picture = picture;
  }

  /** Copies the whole drawing buffer, of which the canvas takes the size. */
  copyAll(): void {
    const { drawingBufferWidth: width, drawingBufferHeight: height } = this.gl;
    if (this.canvas.width !== width || this.canvas.height !== height)
      Object.assign(this.canvas, { width, height });
    this.copy({ x: 0, y: 0, w: width, h: height });
  }

  /** Copies `area`, in pixels of the drawing buffer from its top left. */
  copy({ x, y, w, h }: Area): void {
    const { gl } = this;
    const bytes = w * h * 4;
    if (this.pixels.length < bytes) this.pixels = new Uint8Array(bytes);
    const pixels = this.pixels.subarray(0, bytes);
    gl.readPixels(x, gl.drawingBufferHeight - y - h, w, h, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
    const picture = this.picture.createImageData(w, h);
    toPicture(pixels, picture.data, w, h);
    this.picture.putImageData(picture, x, y);
  }
}
