/**
 * Runs in the page, given to `evaluate`: how many animation frames the page asks for in the next `milliseconds`.
 * A scene that paints on demand asks for one for each frame that it paints.
 */
export async function framesAskedFor(milliseconds: number): Promise<number> {
  let asked = 0;
  const request = window.requestAnimationFrame;
  window.requestAnimationFrame = (callback) => request((time) => (asked++, callback(time)));
  await new Promise((resolve) => setTimeout(resolve, milliseconds));
  window.requestAnimationFrame = request;
  return asked;
}
