// The diagnostics' dump of the figures behind the dashboard, as text to
// read or copy.
import { Copy, Loader2 } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from '../../i18n/useTranslation';
import { runDashboardDump } from '../../lib/profileDiagnostics';
import { monoBoxClass, outlineButtonClass } from '../settings/styles';
import { copyText } from './copyText';

export function DashboardDataDump() {
  const { t } = useTranslation();
  const [running, setRunning] = useState(false);
  const [dump, setDump] = useState<string | null>(null);

  const run = async () => {
    setRunning(true);
    setDump(await runDashboardDump());
    setRunning(false);
  };

  return (
    <div className="flex flex-col gap-3" data-testid="diagnostics-dump">
      <div className="flex flex-wrap gap-2">
        <button type="button" className={outlineButtonClass} disabled={running} onClick={() => void run()} data-testid="diagnostics-dump-run">
          {running && <Loader2 size={14} className="animate-spin" aria-hidden />}
          {t(running ? 'profile.mirrorDebug.fetching' : 'profile.mirrorDebug.run')}
        </button>
        {dump !== null && (
          <button type="button" className={outlineButtonClass} onClick={() => copyText(dump)} data-testid="diagnostics-dump-copy">
            <Copy size={14} aria-hidden />
            {t('profile.debugCopyResult')}
          </button>
        )}
      </div>
      {dump !== null && (
        <pre data-testid="diagnostics-dump-text" className={`${monoBoxClass} custom-scroll max-h-96 overflow-auto`}>
          {dump}
        </pre>
      )}
    </div>
  );
}
