// The slim title bar of the sign-in and get-started views: a drag region,
// the theme button, the EN / NO switch and, on the sign-in view, the
// window's buttons.
import { Minus, Moon, Square, Sun, X } from 'lucide-react';
import { useTranslation } from '../../i18n/useTranslation';
import { performWindowOperation, type WindowOperation } from '../../lib/windowOperation';
import { type Language, useSettingsStore } from '../../store/settingsStore';

const LANGUAGES: readonly { code: Language; label: string }[] = [
  { code: 'en', label: 'EN' },
  { code: 'nb', label: 'NO' },
];

function safeWindowOp(operation: WindowOperation): void {
  performWindowOperation(operation).catch((e: unknown) => console.warn('[onboarding] safeWindowOp failed:', operation, e));
}

const WINDOW_BUTTON =
  'flex w-11 items-center justify-center text-orva-light-muted hover:bg-black/5 dark:text-orva-dark-muted dark:hover:bg-white/10';

export function OnboardingTitleBar({ windowButtons }: { windowButtons: boolean }) {
  const { t, language } = useTranslation();
  const theme = useSettingsStore((s) => s.theme);
  const toggleTheme = useSettingsStore((s) => s.toggleTheme);
  const setLanguage = useSettingsStore((s) => s.setLanguage);
  const themeLabel = t(theme === 'dark' ? 'settings.lightMode' : 'settings.darkMode');
  return (
    <header className="flex h-9 shrink-0 items-center gap-2 pl-3">
      <div className="h-full flex-1" data-ovd-drag-region />
      <button
        type="button"
        aria-label={themeLabel}
        title={themeLabel}
        data-testid="theme-switch"
        onClick={toggleTheme}
        className="inline-flex h-7 w-7 items-center justify-center rounded text-orva-light-muted hover:bg-black/5 dark:text-orva-dark-muted dark:hover:bg-white/10"
      >
        {theme === 'dark' ? <Sun size={15} aria-hidden /> : <Moon size={15} aria-hidden />}
      </button>
      <div className="flex overflow-hidden rounded-md border border-orva-light-border text-[11px] font-semibold dark:border-orva-dark-border">
        {LANGUAGES.map(({ code, label }) => (
          <button
            key={code}
            type="button"
            data-testid={`language-${code}`}
            aria-pressed={language === code}
            aria-label={t(code === 'nb' ? 'settings.languageNb' : 'settings.languageEn')}
            onClick={() => setLanguage(code)}
            className={`px-2 py-1 ${language === code ? 'fill-accent' : 'text-orva-light-muted hover:bg-black/5 dark:text-orva-dark-muted dark:hover:bg-white/10'}`}
          >
            {label}
          </button>
        ))}
      </div>
      {windowButtons ? (
        <div className="flex h-full items-stretch">
          <button type="button" aria-label={t('titleBar.minimize')} title={t('titleBar.minimize')} onClick={() => safeWindowOp('minimize')} className={WINDOW_BUTTON}>
            <Minus size={14} aria-hidden />
          </button>
          <button type="button" aria-label={t('titleBar.maximize')} title={t('titleBar.maximize')} onClick={() => safeWindowOp('toggleMaximize')} className={WINDOW_BUTTON}>
            <Square size={12} aria-hidden />
          </button>
          <button type="button" aria-label={t('titleBar.closeWindow')} title={t('titleBar.closeWindow')} onClick={() => safeWindowOp('close')} className={`${WINDOW_BUTTON} hover:bg-orva-danger hover:text-white`}>
            <X size={14} aria-hidden />
          </button>
        </div>
      ) : (
        <span className="w-2" />
      )}
    </header>
  );
}
