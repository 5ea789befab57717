// The agent entry of the menu and the sidebar: approved agents open their
// dashboard on the account site, everybody else the agent tab of settings.
import { useNavigate } from 'react-router-dom';
import type { TranslationKey } from '../i18n/translations';
import { effectiveAgentStatus } from '../lib/accountStanding';
import type { AgentApplicationStatus } from '../lib/settingsTypes';
import { useSettingsStore } from '../store/settingsStore';
import { AGENT_SETTINGS_PATH, isEntryActive, type Place } from './sidebarItems';

export interface AgentEntry {
  approved: boolean;
  labelKey: TranslationKey;
  open(): void;
  /** Marked only for non-agents on the agent tab of settings. */
  isActive(place: Place): boolean;
}

export function isApprovedAgent(isAgent: boolean, status: AgentApplicationStatus): boolean {
  return effectiveAgentStatus(isAgent, status) === 'approved';
}

export function useAgentEntry(): AgentEntry {
  const navigate = useNavigate();
  const isAgent = useSettingsStore((s) => s.isAgent);
  const status = useSettingsStore((s) => s.agentApplicationStatus);
  const approved = isApprovedAgent(isAgent, status);
  return {
    approved,
    labelKey: approved ? 'agentStatus.sectionTitleApproved' : 'agentStatus.sectionTitle',
    open: () => navigate(AGENT_SETTINGS_PATH),
    isActive: (place) =>
      !approved && isEntryActive({ to: AGENT_SETTINGS_PATH, active: { kind: 'settingsTab', tab: 'agent' } }, place),
  };
}
