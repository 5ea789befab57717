// The spinner a view shows while its first data loads.
import { Loader2 } from 'lucide-react';
import { useTranslation } from '../../i18n/useTranslation';

export function ViewSpinner({ testId = 'view-loading' }: { testId?: string }) {
  const { t } = useTranslation();
  return (
    <div data-testid={testId} role="status" aria-label={t('common.loading')} className="flex justify-center py-12">
      <Loader2 size={28} aria-hidden className="animate-spin text-orva-accent" />
    </div>
  );
}
