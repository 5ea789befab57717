// The diagnostics' reset of the user's local data, after the platform's
// confirmation: unless the user confirms, nothing is deleted. The status
// stays under the button.
import { Loader2, Trash2 } from 'lucide-react';
import { useRef, useState } from 'react';
import { useTranslation } from '../../i18n/useTranslation';
import { resetLocalUserData } from '../../hooks/localDataReset';
import { failureText } from '../../lib/exportFile';
import { confirm } from '../../lib/host/dialog';
import type { WipeCounts } from '../../lib/persistence';
import { monoBoxClass, mutedClass } from '../settings/styles';

type ResetStatus = { kind: 'deleting' } | { kind: 'done'; counts: WipeCounts } | { kind: 'failed'; error: string };

export function LocalDataReset() {
  const { t } = useTranslation();
  const [status, setStatus] = useState<ResetStatus | null>(null);
  const running = useRef(false);

  const reset = async () => {
    if (running.current) return;
    running.current = true;
    try {
      // A dialog that cannot be shown counts as no.
      const yes = await confirm(t('profile.wipe.confirmBody'), { kind: 'warning' }).catch(() => false);
      if (!yes) return;
      setStatus({ kind: 'deleting' });
      try {
        setStatus({ kind: 'done', counts: await resetLocalUserData() });
      } catch (e) {
        setStatus({ kind: 'failed', error: failureText(e) });
      }
    } finally {
      running.current = false;
    }
  };

  const deleting = status?.kind === 'deleting';
  let statusText: string | null = null;
  if (status?.kind === 'deleting') statusText = t('profile.wipe.statusDeleting');
  else if (status?.kind === 'failed') statusText = `${t('profile.wipe.statusErrorPrefix')}: ${status.error}`;
  else if (status?.kind === 'done') {
    statusText = t('profile.wipe.statusDone');
    for (const [name, n] of Object.entries(status.counts)) statusText = statusText.replace(`{${name}}`, String(n));
  }

  return (
    <div className="flex flex-col gap-2" data-testid="local-data-reset">
      <div className="flex flex-wrap items-center gap-3">
        <button
          type="button"
          disabled={deleting}
          onClick={() => void reset()}
          data-testid="local-data-reset-run"
          className="inline-flex items-center gap-2 rounded-lg border border-orva-danger/50 px-4 py-2 text-sm font-medium text-orva-danger hover:bg-orva-danger/10 focus-visible:outline-2 focus-visible:outline-orva-danger disabled:opacity-50"
        >
          {deleting ? <Loader2 size={14} className="animate-spin" aria-hidden /> : <Trash2 size={14} aria-hidden />}
          {t(deleting ? 'profile.wipe.statusDeleting' : 'profile.wipe.buttonLabel')}
        </button>
        <span className={`text-xs ${mutedClass}`}>{t('profile.wipe.helperText')}</span>
      </div>
      {statusText !== null && (
        <div role="status" data-testid="local-data-reset-status" className={`${monoBoxClass} w-fit`}>
          {statusText}
        </div>
      )}
    </div>
  );
}
