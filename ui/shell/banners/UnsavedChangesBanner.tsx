// Shown for the rest of the page's life once a write has been refused
// because the database file is read-only or its disk is full: from then on
// nothing the user does is stored. It has no close button, since the
// condition it reports does not pass while the page runs.
import { DatabaseZap } from 'lucide-react';
import { useSyncExternalStore } from 'react';
import { useTranslation } from '../../i18n/useTranslation';
import { subscribeUnsavedChanges, unsavedChangesCause } from '../../lib/db/unsavedChanges';
import { NoticeStrip } from './NoticeStrip';

export function UnsavedChangesBanner() {
  const { t } = useTranslation();
  const cause = useSyncExternalStore(subscribeUnsavedChanges, unsavedChangesCause);
  if (cause === null) return null;
  return (
    <NoticeStrip tone="danger" testId="unsaved-changes-banner" icon={<DatabaseZap size={16} />}>
      <span className="font-semibold">{t('unsavedChanges.title')}</span>{' '}
      <span className="text-orva-light-muted dark:text-orva-dark-muted">
        {t(cause === 'read-only' ? 'unsavedChanges.readOnly' : 'unsavedChanges.diskFull')}
      </span>
    </NoticeStrip>
  );
}
