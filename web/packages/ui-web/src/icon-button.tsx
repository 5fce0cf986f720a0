import { Button, type ButtonProps } from "./button";
import { Tooltip, TooltipContent, TooltipTrigger, type TooltipSide } from "./tooltip";

type IconButtonProps = ButtonProps & { label: string; tooltip?: string; side?: TooltipSide };

/** A button that shows only an icon; its label is both its accessible name and its tooltip. */
export function IconButton({ label, tooltip = label, side, ...props }: IconButtonProps) {
  return (
    <Tooltip>
      <TooltipTrigger render={<Button variant="ghost" size="icon" aria-label={label} {...props} />} />
      <TooltipContent side={side}>{tooltip}</TooltipContent>
    </Tooltip>
  );
}
