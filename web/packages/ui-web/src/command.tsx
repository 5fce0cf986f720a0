import { Command as Primitive, defaultFilter } from "cmdk";
import { Search } from "lucide-react";
import type { ReactNode } from "react";
import { cn } from "./cn";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "./dialog";
import { styled, type StyledProps } from "./styled";

const LOWEST_RANK = 0.001;

/** An item is ranked by its `keywords`; one that has none always matches, after all the others. */
function rank(_value: string, input: string, keywords: string[] = []): number {
  return keywords.length > 0 ? defaultFilter(keywords.join(" "), input.trim()) : LOWEST_RANK;
}

type CommandDialogProps = {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title?: string;
  description?: string;
  className?: string;
  children: ReactNode;
};

export function CommandDialog({
  open,
  onOpenChange,
  title = "Command Palette",
  description = "Search for a command to run...",
  className,
  children,
}: CommandDialogProps) {
  return (
    <Dialog open={open} onOpenChange={(next) => onOpenChange(next)}>
      <DialogContent
        showCloseButton={false}
        className={cn("top-1/3 translate-y-0 gap-0 overflow-hidden p-0 sm:max-w-xl", className)}
      >
        <DialogTitle className="sr-only">{title}</DialogTitle>
        <DialogDescription className="sr-only">{description}</DialogDescription>
        {/* The library's Control+K binding would swallow the shortcut that closes a palette. */}
        <Primitive label={title} loop filter={rank} vimBindings={false}>
          {children}
        </Primitive>
      </DialogContent>
    </Dialog>
  );
}

export function CommandInput({ className, ...props }: StyledProps<typeof Primitive.Input>) {
  return (
    <div className="flex items-center gap-3 border-b px-4">
      <Search className="size-4 shrink-0 text-muted-foreground" />
      <Primitive.Input
        className={cn(
          "h-12 min-w-0 flex-1 bg-transparent text-[0.9375rem] outline-none placeholder:text-faint-foreground",
          className,
        )}
        {...props}
      />
    </div>
  );
}

export const CommandList = styled(
  Primitive.List,
  "max-h-[min(22rem,50dvh)] scroll-py-2 overflow-y-auto p-1.5 outline-none",
);
export const CommandEmpty = styled(Primitive.Empty, "py-8 text-center text-muted-foreground");
export const CommandGroup = styled(
  Primitive.Group,
  "**:[[cmdk-group-heading]]:px-2.5 **:[[cmdk-group-heading]]:pt-2 **:[[cmdk-group-heading]]:pb-1",
  "**:[[cmdk-group-heading]]:text-xs **:[[cmdk-group-heading]]:font-medium **:[[cmdk-group-heading]]:text-muted-foreground",
);
export const CommandItem = styled(
  Primitive.Item,
  "flex min-h-9 cursor-pointer items-center gap-3 rounded-lg px-2.5 py-1.5 select-none data-[selected=true]:bg-white/8",
  "[&>svg]:size-4 [&>svg]:shrink-0 [&>svg]:text-muted-foreground",
);
