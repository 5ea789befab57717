// A card of the logs hub.
import { useTranslation } from '../../i18n/useTranslation';
import { HubCard, type HubCardProps } from '../shared/HubCard';

export function LogCard(props: Omit<HubCardProps, 'comingSoonLabel'>) {
  const { t } = useTranslation();
  return <HubCard {...props} comingSoonLabel={t('logs.comingSoon')} />;
}
