import { ChromeConnection, useChromeConnection } from "@/components/ChromeConnection";
import { PanelPage, Section } from "@/components/PanelPage";
import { SettingsPermissions } from "@/components/permissions/SettingsPermissions";
import { chat } from "@/lib/bridge/chat";
import { useLive } from "@/lib/use-live";
import { CorporateMailSection } from "./CorporateMailSection";
import { DefaultModelSection } from "./DefaultModelSection";
import { MobileSection } from "./MobileSection";
import { ProvidersSection } from "./ProvidersSection";
import { SystemSection } from "./SystemSection";
import { UpdatesSection } from "./UpdatesSection";

export function SettingsPage() {
  const settings = useLive(chat.getSettings);
  const providers = useLive(chat.listProviders);

  function reload() {
    providers.refresh();
    settings.refresh();
  }

  return (
    <PanelPage title="Settings">
      <ProvidersSection providers={providers.data} onChanged={reload} />
      <CorporateMailSection />
      <DefaultModelSection
        stored={settings.data?.defaultModel}
        providers={providers.data ?? []}
        onSaved={settings.refresh}
      />
      <BrowserSection />
      <MobileSection />
      <SystemSection />
      <SettingsPermissions />
      <UpdatesSection />
    </PanelPage>
  );
}

function BrowserSection() {
  const state = useChromeConnection();
  if (!state) return null;
  return (
    <Section title="Browser">
      <ChromeConnection connected={state.connected} />
    </Section>
  );
}
