// The agent status as one line of the profile page: the badge of the
// effective status, an approved agent's own code, and the one next step.
import { ExternalLink } from 'lucide-react';
import { useTranslation, type TranslationKey } from '../../i18n/useTranslation';
import { effectiveAgentStatus } from '../../lib/accountStanding';
import type { AgentApplicationStatus } from '../../lib/settingsTypes';
import { useSettingsStore } from '../../store/settingsStore';
import { AGENT_STATUS_LOOKS } from './agentStatusLook';
import { openAgentDashboard, openAgentRegistration } from './agentLinks';
import { labelClass, linkButtonClass } from './styles';

const BADGES: Readonly<Record<AgentApplicationStatus, TranslationKey>> = {
  approved: 'agentStatus.approvedBadge',
  pending: 'agentStatus.pendingBadge',
  rejected: 'agentStatus.rejectedBadge',
  none: 'agentStatus.noneBadge',
};

const NEXT_STEPS: Readonly<Record<AgentApplicationStatus, { labelKey: TranslationKey; open(): void } | null>> = {
  approved: { labelKey: 'agentStatus.approvedCta', open: openAgentDashboard },
  rejected: { labelKey: 'agentStatus.rejectedCta', open: openAgentRegistration },
  none: { labelKey: 'agentStatus.noneCta', open: openAgentRegistration },
  pending: null,
};

export function AgentStatusProfileCard() {
  const { t } = useTranslation();
  const isAgent = useSettingsStore((s) => s.isAgent);
  const application = useSettingsStore((s) => s.agentApplicationStatus);
  const code = useSettingsStore((s) => s.ownAgentCode);
  const status = effectiveAgentStatus(isAgent, application);
  const { Icon, pillClass } = AGENT_STATUS_LOOKS[status];
  const next = NEXT_STEPS[status];
  return (
    <div data-testid="agent-status-profile" data-status={status} className="flex flex-wrap items-center gap-x-3 gap-y-2">
      <span className={labelClass}>{t('agentStatus.profileFieldLabel')}</span>
      <span className={`inline-flex items-center gap-1.5 rounded-full px-2.5 py-0.5 text-xs font-medium ${pillClass}`}>
        <Icon size={12} aria-hidden />
        {t(BADGES[status])}
      </span>
      {status === 'approved' && code && <span className="font-mono text-sm">{code}</span>}
      {next && (
        <button type="button" className={`${linkButtonClass} ml-auto`} onClick={next.open}>
          {t(next.labelKey)}
          <ExternalLink size={12} aria-hidden />
        </button>
      )}
    </div>
  );
}
