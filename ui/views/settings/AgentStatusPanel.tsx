// The account's place in OrvaCo's agent programme: the agent tab's section
// (variant "settings") or the profile page's status line (variant
// "profile"). It reads the settings store, which the profile fetch and the
// account-settings pull keep current; an approved agent shows as approved
// whatever the application's state.
import { ExternalLink } from 'lucide-react';
import { useTranslation } from '../../i18n/useTranslation';
import { effectiveAgentStatus } from '../../lib/accountStanding';
import { useSettingsStore } from '../../store/settingsStore';
import { AGENT_STATUS_LOOKS } from './agentStatusLook';
import { openAgentDashboard, openAgentRegistration } from './agentLinks';
import { AgentStatusProfileCard } from './AgentStatusProfileCard';
import { cardClass, headingClass, labelClass, mutedClass, outlineButtonClass, primaryButtonClass } from './styles';

export function AgentStatusPanel({ variant }: { variant: 'settings' | 'profile' }) {
  const { t } = useTranslation();
  const isAgent = useSettingsStore((s) => s.isAgent);
  const application = useSettingsStore((s) => s.agentApplicationStatus);
  const code = useSettingsStore((s) => s.ownAgentCode);
  if (variant === 'profile') return <AgentStatusProfileCard />;

  const status = effectiveAgentStatus(isAgent, application);
  const { Icon, iconClass } = AGENT_STATUS_LOOKS[status];
  const text = (key: Parameters<typeof t>[0]) => <p className={`text-sm ${mutedClass}`}>{t(key)}</p>;
  return (
    <section data-testid="agent-tab" data-status={status} className={`${cardClass} flex flex-col gap-3`}>
      <header className="flex items-center gap-2">
        <Icon size={20} className={iconClass} aria-hidden />
        <h2 className={headingClass}>{t('agentStatus.sectionTitle')}</h2>
      </header>
      {status === 'none' && (
        <>
          {text('agentStatus.sectionIntro')}
          {text('agentStatus.noneHelp')}
          <button type="button" className={`${primaryButtonClass} w-fit`} onClick={openAgentRegistration}>
            {t('agentStatus.noneCta')}
            <ExternalLink size={14} aria-hidden />
          </button>
        </>
      )}
      {status === 'pending' && text('agentStatus.pendingHelp')}
      {status === 'approved' && (
        <>
          {code && (
            <div className="w-fit rounded-lg border border-orva-success/40 bg-orva-success/10 px-3 py-2">
              <div className={labelClass}>{t('agentStatus.approvedCodeLabel')}</div>
              <div data-testid="agent-code" className="mt-1 font-mono text-base text-orva-success">
                {code}
              </div>
            </div>
          )}
          {text('agentStatus.approvedHelp')}
          <button type="button" className={`${primaryButtonClass} w-fit`} onClick={openAgentDashboard}>
            {t('agentStatus.approvedCta')}
            <ExternalLink size={14} aria-hidden />
          </button>
        </>
      )}
      {status === 'rejected' && (
        <>
          {text('agentStatus.rejectedHelp')}
          <button type="button" className={`${outlineButtonClass} w-fit`} onClick={openAgentRegistration}>
            {t('agentStatus.rejectedCta')}
            <ExternalLink size={14} aria-hidden />
          </button>
        </>
      )}
    </section>
  );
}
