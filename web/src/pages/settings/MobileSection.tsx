import { Button, cn } from "@tavix/ui-web";
import { QrCode, Smartphone } from "lucide-react";
import { useEffect, useState } from "react";
import { ErrorLine } from "@/components/ErrorLine";
import { Caption, Note, RowList, Section } from "@/components/PanelPage";
import { mobile, type MobileInvitation, type MobileStatus } from "@/lib/bridge/mobile";
import { useAction, type Run } from "@/lib/use-action";
import { usePoll } from "@/lib/use-poll";
import { PairingQr } from "./PairingQr";

const POLL_MS = 2000;

function describe(status: MobileStatus | null): string {
  if (status && !status.configured) return "Indisponível nesta versão";
  return status?.connected ? "Conectado" : "Desconectado";
}

export function MobileSection() {
  const { data: status, restart } = usePoll(mobile.status, {
    afterAnswer: () => POLL_MS,
    afterFailure: POLL_MS,
  });
  const [invitation, setInvitation] = useState<MobileInvitation | null>(null);
  const action = useAction();
  const run: Run = (work) => action.run(work).then(restart);
  const { enabled = false, configured, connected, verificationCode, devices } = status ?? {};

  useEffect(() => {
    if (!invitation) return;
    const timer = setTimeout(() => setInvitation(null), invitation.expiresInSeconds * 1000);
    return () => clearTimeout(timer);
  }, [invitation]);

  async function confirm(code: string) {
    await mobile.confirm({ code });
    setInvitation(null);
  }

  return (
    <Section title="Controle pelo celular" lang="pt-BR">
      <fieldset disabled={action.busy} className="flex min-w-0 flex-col gap-3">
        <div className="flex items-center gap-2">
          <span className={cn("size-1.5 rounded-full", connected ? "bg-success" : "bg-faint-foreground")} />
          <Note className="flex-1">{describe(status)}</Note>
          <Button
            variant={enabled ? "default" : "outline"}
            size="sm"
            disabled={!configured}
            onClick={() => run(() => mobile.enable({ enabled: !enabled }))}
          >
            {enabled ? "Ligado" : "Ligar"}
          </Button>
        </div>
        {configured && enabled && (
          <div className="flex flex-col items-start gap-3">
            <Button
              variant="outline"
              disabled={!connected}
              onClick={() => run(() => mobile.invite().then(setInvitation))}
            >
              <QrCode /> Gerar QR
            </Button>
            {invitation && (
              <div className="flex flex-col items-center gap-2 self-center">
                <PairingQr url={invitation.url} />
                <Note>Válido por 5 minutos</Note>
              </div>
            )}
          </div>
        )}
        {verificationCode && (
          <div className="flex items-center justify-between gap-3 rounded-lg bg-muted px-4 py-3">
            <span className="font-mono text-2xl tracking-[0.25em]">{verificationCode}</span>
            <Button onClick={() => run(() => confirm(verificationCode))}>Confirmar vínculo</Button>
          </div>
        )}
        <RowList className="border-t pt-3">
          {devices?.map(({ id, name }) => (
            <li key={id} className="flex items-center gap-2.5">
              <Smartphone className="size-4 text-muted-foreground" />
              <Caption title={name} />
              <Button
                variant="ghost"
                size="sm"
                aria-label={`Revogar acesso de ${name}`}
                onClick={() => run(() => mobile.revoke({ deviceId: id }))}
              >
                Revogar
              </Button>
            </li>
          ))}
        </RowList>
      </fieldset>
      <ErrorLine error={action.error} />
    </Section>
  );
}
