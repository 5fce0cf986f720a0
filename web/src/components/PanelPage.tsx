// The building blocks of the pages that show in the side panel.
import { cn } from "@tavix/ui-web";
import type { LucideIcon } from "lucide-react";
import { useId, type ComponentProps, type ReactNode } from "react";

type PanelPageProps = { title: string; subtitle?: string; className?: string; children: ReactNode };

export function PanelPage({ title, subtitle, className, children }: PanelPageProps) {
  return (
    <div
      className={cn("@container mx-auto flex w-full max-w-3xl flex-col gap-5 px-6 pb-8 text-sm", className)}
    >
      <header>
        <h1 className="text-xl font-semibold tracking-tight wrap-anywhere">{title}</h1>
        {subtitle && <p className="mt-1 text-muted-foreground">{subtitle}</p>}
      </header>
      {children}
    </div>
  );
}

export function Section({ title, lang, children }: { title: string; lang?: string; children: ReactNode }) {
  const id = useId();
  return (
    <section aria-labelledby={id} lang={lang} className="flex flex-col gap-3 rounded-xl border bg-card p-4">
      <h2 id={id} className="text-sm font-semibold">
        {title}
      </h2>
      {children}
    </section>
  );
}

/** Items parted by hairlines. An empty list takes no room. */
export function RowList({ className, ...props }: ComponentProps<"ul">) {
  return (
    <ul className={cn("empty:hidden [&>*+*]:mt-2.5 [&>*+*]:border-t [&>*+*]:pt-2.5", className)} {...props} />
  );
}

/** A card of rows that are buttons. An empty list takes no room. */
export function ListCard({ className, ...props }: ComponentProps<"ul">) {
  return <ul className={cn("rounded-xl border bg-card p-1.5 empty:hidden", className)} {...props} />;
}

type CaptionProps = { title: ReactNode; detail?: ReactNode };

/** The text of a row: it takes the room that the row's controls leave. */
export function Caption({ title, detail }: CaptionProps) {
  return (
    <span className="block min-w-0 flex-1 text-left">
      <span className="block truncate font-medium">{title}</span>
      {detail && (
        <span className="mt-0.5 block truncate text-xs font-normal text-muted-foreground">{detail}</span>
      )}
    </span>
  );
}

export function Note({ className, ...props }: ComponentProps<"p">) {
  return <p className={cn("text-[0.8125rem] leading-relaxed text-muted-foreground", className)} {...props} />;
}

export function EmptyState({ icon: Icon, children }: { icon: LucideIcon; children: ReactNode }) {
  return (
    <div className="flex flex-col items-center gap-3 rounded-xl border border-dashed border-white/10 px-6 py-10 text-center">
      <Icon className="size-6 text-faint-foreground" strokeWidth={1.5} />
      <Note className="max-w-sm">{children}</Note>
    </div>
  );
}
