// Offers a newer published version: download it in the browser, skip it,
// or hide the offer until the next start.
import { Download } from 'lucide-react';
import { useUpdateCheck } from '../../hooks/useUpdateCheck';
import { useTranslation } from '../../i18n/useTranslation';
import { firstReleaseNoteLine } from '../../lib/updateCheck';
import { openExternalUrl } from '../../lib/urls';
import { NoticeStrip, StripButton } from './NoticeStrip';

const NOTE_SEPARATOR = ' — ';

export function UpdateBanner() {
  const { t } = useTranslation();
  const { latest, dismiss, skip } = useUpdateCheck();
  if (!latest) return null;
  const note = latest.releaseNotes ? firstReleaseNoteLine(latest.releaseNotes) : '';
  return (
    <NoticeStrip
      tone="accent"
      testId="update-banner"
      icon={<Download size={16} />}
      actions={
        <>
          <StripButton tone="accent" onClick={() => void openExternalUrl(latest.downloadUrl)}>
            {t('updates.downloadButton')}
          </StripButton>
          <button
            type="button"
            title={t('updates.skipVersionTooltip')}
            onClick={skip}
            className="rounded px-2 py-1 text-xs text-orva-light-muted hover:bg-black/5 dark:text-orva-dark-muted dark:hover:bg-white/10"
          >
            {t('updates.skipVersion')}
          </button>
        </>
      }
      closeLabel={t('updates.dismissLabel')}
      closeTooltip={t('updates.dismissTooltip')}
      onClose={dismiss}
    >
      <span className="font-medium">{t('updates.bannerTitle').replace('{version}', latest.version)}</span>
      {note && <span className="text-orva-light-muted dark:text-orva-dark-muted">{NOTE_SEPARATOR + note}</span>}
    </NoticeStrip>
  );
}

