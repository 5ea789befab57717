// A card of the reports hub.
import { useTranslation } from '../../i18n/useTranslation';
import { HubCard, type HubCardProps } from '../shared/HubCard';

export function ReportCard(props: Omit<HubCardProps, 'comingSoonLabel'>) {
  const { t } = useTranslation();
  return <HubCard {...props} comingSoonLabel={t('reports.comingSoon')} />;
}
