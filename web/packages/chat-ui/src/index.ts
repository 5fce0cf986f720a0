export { ChatMarkdown } from "./LazyMarkdown";
export { saveTextFile } from "./save-file";
