/** The look of the controls that float over the office. */
export const PILL = "rounded-full border border-white/10 bg-popover/90 shadow-floating";
