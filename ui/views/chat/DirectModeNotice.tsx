// Own key with the proxy off: requests go straight to the provider, so the
// proxy's compression, trust scores and savings are not there; one click
// turns the proxy on, on the account too.
import { useTranslation } from '../../i18n/useTranslation';
import { changeUseProxy } from '../../lib/apiSettingsSync';
import { useSettingsStore } from '../../store/settingsStore';

export function DirectModeNotice() {
  const { t } = useTranslation();
  const direct = useSettingsStore((s) => s.apiMode === 'own-key' && !s.useProxy);
  if (!direct) return null;
  return (
    <div
      role="status"
      data-testid="direct-mode-notice"
      className="flex items-center gap-3 border-b border-orva-warning/40 bg-orva-warning/10 px-6 py-2 text-xs text-orva-warning"
    >
      <span className="min-w-0 flex-1">{t('chat.directModeNotice')}</span>
      <button
        type="button"
        onClick={() => changeUseProxy(true)}
        className="shrink-0 rounded-md border border-orva-warning/60 px-2.5 py-1 font-medium hover:bg-orva-warning/15"
      >
        {t('chat.directModeSwitchCta')}
      </button>
    </div>
  );
}
