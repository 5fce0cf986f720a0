import { Tabs as Primitive } from "@base-ui/react/tabs";
import { styled } from "./styled";

export const Tabs = styled(Primitive.Root, "flex flex-col gap-4");
export const TabsList = styled(
  Primitive.List,
  "inline-flex h-9 w-fit max-w-full shrink-0 items-center gap-0.5 rounded-lg border bg-background/60 p-0.5",
);
export const TabsTrigger = styled(
  Primitive.Tab,
  "inline-flex h-full flex-1 items-center justify-center gap-1.5 rounded-md px-3 text-[0.8125rem] font-medium whitespace-nowrap text-muted-foreground transition-colors hover:text-foreground",
  "data-active:bg-white/10 data-active:text-foreground data-disabled:opacity-50 [&_svg]:size-3.5",
);
export const TabsContent = styled(Primitive.Panel, "min-w-0 flex-1 outline-none");
