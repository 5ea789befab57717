// The logs hub (/logs): the request, audit and recall logs.
import { Brain, List, ShieldCheck, type LucideIcon } from 'lucide-react';
import type { TranslationKey } from '../../i18n/translations';
import { useTranslation } from '../../i18n/useTranslation';
import { HubPage } from '../shared/HubPage';
import { LogCard } from './LogCard';

interface LogEntry {
  icon: LucideIcon;
  title: TranslationKey;
  description: TranslationKey;
  to: string;
  comingSoon?: boolean;
}

const LOGS: readonly LogEntry[] = [
  { icon: List, title: 'logs.requests.title', description: 'logs.requests.description', to: '/logs/requests' },
  { icon: ShieldCheck, title: 'logs.audit.title', description: 'logs.audit.description', to: '/logs/audit' },
  { icon: Brain, title: 'logs.recall.title', description: 'logs.recall.description', to: '/logs/recall' },
];

export function LogsHub() {
  const { t } = useTranslation();
  return (
    <HubPage testId="logs-hub" title={t('logs.hubTitle')} subtitle={t('logs.hubSubtitle')}>
      {LOGS.map((l) => (
        <LogCard key={l.to} icon={l.icon} title={t(l.title)} description={t(l.description)} to={l.to} comingSoon={l.comingSoon} />
      ))}
    </HubPage>
  );
}
