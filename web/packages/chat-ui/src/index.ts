export { ChatMarkdown } from "./LazyMarkdown";
export { holdsWideBlock } from "./fences";
export { saveTextFile } from "./save-file";
