// The reports hub (/reports): the four PDF reports and the compliance export.
import { ChartColumn, Cpu, FileCode, Leaf, Sparkles, type LucideIcon } from 'lucide-react';
import type { TranslationKey } from '../../i18n/translations';
import { useTranslation } from '../../i18n/useTranslation';
import { HubPage } from '../shared/HubPage';
import { ReportCard } from './ReportCard';

interface ReportEntry {
  icon: LucideIcon;
  title: TranslationKey;
  description: TranslationKey;
  to: string;
  comingSoon?: boolean;
}

const REPORTS: readonly ReportEntry[] = [
  { icon: Leaf, title: 'reports.klima.title', description: 'reports.klima.description', to: '/reports/klima' },
  { icon: ChartColumn, title: 'reports.total.title', description: 'reports.total.description', to: '/reports/total' },
  { icon: Cpu, title: 'reports.models.title', description: 'reports.models.description', to: '/reports/models' },
  { icon: Sparkles, title: 'reports.trelm.title', description: 'reports.trelm.description', to: '/reports/trelm' },
  { icon: FileCode, title: 'reports.compliance.title', description: 'reports.compliance.description', to: '/reports/compliance' },
];

export function ReportsHub() {
  const { t } = useTranslation();
  return (
    <HubPage testId="reports-hub" title={t('reports.hubTitle')} subtitle={t('reports.hubSubtitle')}>
      {REPORTS.map((r) => (
        <ReportCard key={r.to} icon={r.icon} title={t(r.title)} description={t(r.description)} to={r.to} comingSoon={r.comingSoon} />
      ))}
    </HubPage>
  );
}
