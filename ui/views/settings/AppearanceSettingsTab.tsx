// The appearance tab: theme, language and currency side by side, then the
// quick-chat shortcut and the savings box under answers. Every change goes
// to the settings store at once; the frame pushes theme, language and
// currency to the account server while signed in.
import { ChevronDown, Keyboard, Moon, PiggyBank, Sun } from 'lucide-react';
import type { ReactNode } from 'react';
import { useId } from 'react';
import { useTranslation } from '../../i18n/useTranslation';
import type { CurrencySetting, Language, Theme } from '../../lib/settingsTypes';
import { useSettingsStore } from '../../store/settingsStore';
import { SettingSwitch } from './SettingSwitch';
import { cardClass, choiceClass, headingClass, labelClass, mutedClass, selectClass } from './styles';

/** The quick-chat window's global shortcut, as its key cap reads in every language. */
export const QUICK_CHAT_SHORTCUT_LABEL = 'Alt + L';

const LANGUAGES: readonly { value: Language; labelKey: 'settings.languageEn' | 'settings.languageNb' }[] = [
  { value: 'en', labelKey: 'settings.languageEn' },
  { value: 'nb', labelKey: 'settings.languageNb' },
];

const CURRENCIES: readonly {
  value: CurrencySetting;
  labelKey: 'settings.currencyAuto' | 'settings.currencyUsd' | 'settings.currencyNok';
}[] = [
  { value: 'auto', labelKey: 'settings.currencyAuto' },
  { value: 'usd', labelKey: 'settings.currencyUsd' },
  { value: 'nok', labelKey: 'settings.currencyNok' },
];

/** A drop-down with its chevron. */
function Choice({ children }: { children: ReactNode }) {
  return (
    <div className="relative w-fit">
      {children}
      <ChevronDown
        size={14}
        aria-hidden
        className="pointer-events-none absolute top-1/2 right-2.5 -translate-y-1/2 text-orva-light-muted dark:text-orva-dark-muted"
      />
    </div>
  );
}

const THEMES: readonly { value: Theme; labelKey: 'settings.themeDark' | 'settings.themeLight'; Icon: typeof Moon }[] = [
  { value: 'dark', labelKey: 'settings.themeDark', Icon: Moon },
  { value: 'light', labelKey: 'settings.themeLight', Icon: Sun },
];

export function AppearanceSettingsTab() {
  const { t } = useTranslation();
  const theme = useSettingsStore((s) => s.theme);
  const language = useSettingsStore((s) => s.language);
  const currency = useSettingsStore((s) => s.currency);
  const showSavingsBox = useSettingsStore((s) => s.showSavingsBox);
  const toggleTheme = useSettingsStore((s) => s.toggleTheme);
  const setLanguage = useSettingsStore((s) => s.setLanguage);
  const setCurrency = useSettingsStore((s) => s.setCurrency);
  const setShowSavingsBox = useSettingsStore((s) => s.setShowSavingsBox);
  const languageId = useId();
  const currencyId = useId();

  return (
    <section data-testid="appearance-tab" className="flex flex-col gap-4">
      <h2 className={headingClass}>{t('settings.menuAppearance')}</h2>

      <div className={cardClass}>
        <div className="flex flex-wrap gap-6">
          <div className="flex flex-col gap-2" role="group" aria-label={t('settings.theme')}>
            <span className={labelClass}>{t('settings.theme')}</span>
            <div className="flex gap-2">
              {THEMES.map(({ value, labelKey, Icon }) => (
                <button
                  key={value}
                  type="button"
                  aria-pressed={theme === value}
                  data-testid={`appearance-theme-${value}`}
                  className={`${choiceClass(theme === value)} inline-flex items-center gap-1.5`}
                  // Choosing the current theme changes nothing.
                  onClick={() => theme !== value && toggleTheme()}
                >
                  <Icon size={14} aria-hidden />
                  {t(labelKey)}
                </button>
              ))}
            </div>
          </div>

          <div className="flex flex-col gap-2">
            <label htmlFor={languageId} className={labelClass}>
              {t('settings.language')}
            </label>
            <Choice>
              <select
                id={languageId}
                data-testid="appearance-language"
                className={selectClass}
                value={language}
                onChange={(e) => setLanguage(e.target.value as Language)}
              >
                {LANGUAGES.map((l) => (
                  <option key={l.value} value={l.value}>
                    {t(l.labelKey)}
                  </option>
                ))}
              </select>
            </Choice>
          </div>

          <div className="flex flex-col gap-2">
            <label htmlFor={currencyId} className={labelClass}>
              {t('settings.currency')}
            </label>
            <Choice>
              <select
                id={currencyId}
                data-testid="appearance-currency"
                className={selectClass}
                value={currency}
                onChange={(e) => setCurrency(e.target.value as CurrencySetting)}
              >
                {CURRENCIES.map((c) => (
                  <option key={c.value} value={c.value}>
                    {t(c.labelKey)}
                  </option>
                ))}
              </select>
            </Choice>
          </div>
        </div>
        <p className={`mt-3 text-xs ${mutedClass}`}>{t('settings.currencyDesc')}</p>
      </div>

      <div className="grid gap-4 sm:grid-cols-2">
        <div className={`${cardClass} flex flex-col gap-2`}>
          <span className={`${labelClass} inline-flex items-center gap-1.5`}>
            <Keyboard size={14} aria-hidden />
            {t('settings.hotkey')}
          </span>
          <kbd
            data-testid="appearance-hotkey"
            className="w-fit rounded-md border border-orva-light-border bg-orva-light-bg px-2 py-1 font-mono text-sm dark:border-orva-dark-border dark:bg-orva-dark-bg"
          >
            {QUICK_CHAT_SHORTCUT_LABEL}
          </kbd>
          <p className={`text-xs ${mutedClass}`}>{t('settings.hotkeyDesc')}</p>
        </div>

        <div className={`${cardClass} flex flex-col gap-2`}>
          <div className="flex items-center justify-between gap-3">
            <span className={`${labelClass} inline-flex items-center gap-1.5`}>
              <PiggyBank size={14} aria-hidden />
              {t('settings.showSavingsBox')}
            </span>
            <SettingSwitch
              checked={showSavingsBox}
              onChange={setShowSavingsBox}
              label={t('settings.showSavingsBox')}
              testId="appearance-savings-box"
            />
          </div>
          <p className={`text-xs ${mutedClass}`}>{t('settings.showSavingsBoxDesc')}</p>
        </div>
      </div>
    </section>
  );
}
