import { Progress as Primitive } from "@base-ui/react/progress";
import { LoaderCircle, type LucideProps } from "lucide-react";
import { cn } from "./cn";
import type { StyledProps } from "./styled";

export function Progress({ className, ...props }: StyledProps<typeof Primitive.Root>) {
  return (
    <Primitive.Root
      className={cn("h-1 w-full overflow-hidden rounded-full bg-white/10", className)}
      {...props}
    >
      <Primitive.Track className="h-full">
        <Primitive.Indicator className="h-full rounded-full bg-primary transition-[width]" />
      </Primitive.Track>
    </Primitive.Root>
  );
}

export function Spinner({ className, ...props }: LucideProps) {
  return (
    <LoaderCircle
      role="status"
      aria-label="Loading"
      className={cn("size-4 shrink-0 animate-spin", className)}
      {...props}
    />
  );
}
