// The status line under the frame, on windows at least 768 px wide: the
// account server's reachability, the quick-chat shortcut and the notice.
import { useTranslation } from '../i18n/useTranslation';
import { useSettingsStore } from '../store/settingsStore';

export function Footer() {
  const { t } = useTranslation();
  const reachable = useSettingsStore((s) => s.isVm1Reachable);
  return (
    <footer
      data-testid="footer"
      className="hidden h-8 shrink-0 grid-cols-3 items-center border-t border-orva-light-border bg-orva-light-surface px-4 text-xs text-orva-light-muted md:grid dark:border-orva-dark-border dark:bg-orva-dark-surface dark:text-orva-dark-muted"
    >
      <div className="flex items-center gap-2">
        <span
          aria-hidden
          className={
            reachable
              ? 'h-2 w-2 animate-pulse-steps rounded-full bg-orva-success shadow-[0_0_6px_var(--color-orva-success)]'
              : 'h-2 w-2 rounded-full bg-orva-danger'
          }
        />
        <span>{t(reachable ? 'footer.systemOnline' : 'footer.systemOffline')}</span>
      </div>
      <div className="flex items-center justify-center gap-2">
        <kbd className="rounded border border-orva-light-border bg-orva-light-bg px-1.5 py-0.5 font-mono text-[11px] dark:border-orva-dark-border dark:bg-orva-dark-bg">
          {t('footer.shortcutKey')}
        </kbd>
        <span>{t('footer.shortcutDesc')}</span>
      </div>
      <div className="truncate text-right">{t('common.copyright')}</div>
    </footer>
  );
}
