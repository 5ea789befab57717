// What a route shows until its view is built: the page's title and a
// "coming soon" line, in the frame's content area.
import { useTranslation, type TranslationKey } from '../../i18n/useTranslation';

export function PendingView({ titleKey }: { titleKey: TranslationKey }) {
  const { t } = useTranslation();
  return (
    <section data-testid="pending-view" className="flex h-full flex-col gap-2 overflow-y-auto p-8">
      <h1 className="text-xl font-semibold">{t(titleKey)}</h1>
      <p className="text-sm text-orva-light-muted dark:text-orva-dark-muted">{t('logs.comingSoon')}</p>
    </section>
  );
}
