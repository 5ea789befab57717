// The settings page at "/settings": one tab at a time, chosen by the query
// parameter `tab` (the frame's menu and sidebar link to each). A value
// outside the tabs shows the payment tab at first and later keeps the tab
// shown; the older names "account" and "api-mode" lead to the profile and
// the providers page in place of the current history entry, so Back never
// returns to the redirecting address.
import { useState, type ReactElement } from 'react';
import { Navigate, useSearchParams } from 'react-router-dom';
import { BillingSettingsTab } from '../billing/BillingSettingsTab';
import { ModelPreferencesTab } from '../models/ModelPreferencesTab';
import { ProfileView } from '../profile/ProfileView';
import { AgentStatusPanel } from './AgentStatusPanel';
import { AppearanceSettingsTab } from './AppearanceSettingsTab';
import { NotificationsSettingsTab } from './NotificationsSettingsTab';
import { DEFAULT_SETTINGS_TAB, isSettingsTab, settingsTabRedirect, type SettingsTab } from './settingsTabs';
import { columnClass, scrollClass } from './styles';

function tabContent(tab: Exclude<SettingsTab, 'profile'>): ReactElement {
  switch (tab) {
    case 'billing':
      return <BillingSettingsTab />;
    case 'appearance':
      return <AppearanceSettingsTab />;
    case 'models':
      return <ModelPreferencesTab />;
    case 'agent':
      return <AgentStatusPanel variant="settings" />;
    case 'notifications':
      return <NotificationsSettingsTab />;
  }
}

export function SettingsView() {
  const [params] = useSearchParams();
  const requested = params.get('tab');
  const [tab, setTab] = useState<SettingsTab>(isSettingsTab(requested) ? requested : DEFAULT_SETTINGS_TAB);
  // Follows later changes of the parameter while the page stays mounted.
  if (isSettingsTab(requested) && requested !== tab) setTab(requested);

  const redirect = settingsTabRedirect(requested);
  if (redirect) return <Navigate to={redirect} replace />;
  if (tab === 'profile') return <ProfileView />;
  return (
    <div className={scrollClass} data-testid="settings-view" data-tab={tab}>
      <div className={columnClass}>{tabContent(tab)}</div>
    </div>
  );
}
