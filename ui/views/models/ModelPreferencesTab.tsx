// The settings page's models tab: the usable models with search and
// category filters; a star marks a favourite and an eye hides a model from
// the picker. Both go through the model store's `setPreference`, which syncs
// them to the account server.
import { Eye, EyeOff, Star } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { formattingLocale } from '../../i18n/locale';
import { useTranslation } from '../../i18n/useTranslation';
import { getCachedAllowedModels } from '../../lib/allowedModels';
import { getCategories, type CatalogCategory } from '../../lib/catalogClient';
import { modelsTabList, preferencesById } from '../../lib/catalogModels';
import { currencyFormat } from '../../lib/money';
import { useModelStore } from '../../store/modelStore';
import { useSettingsStore } from '../../store/settingsStore';
import { SearchField } from '../shared/SearchField';
import { rowsInWindow, useScrollWindow } from './scrollWindow';

const chipClass = (active: boolean) =>
  'rounded-full border px-3 py-1 text-xs focus-visible:outline-2 focus-visible:outline-orva-accent ' +
  (active
    ? 'border-orva-accent bg-orva-accent/10 text-orva-accent'
    : 'border-orva-light-border text-orva-light-muted hover:text-orva-light-text dark:border-orva-dark-border dark:text-orva-dark-muted dark:hover:text-orva-dark-text');

/** Each row's height in pixels, fixed: the list renders only the rows near its visible part. */
const TAB_ROW_HEIGHT = 76;

const toggleButton =
  'rounded-md p-1.5 focus-visible:outline-2 focus-visible:outline-orva-accent hover:bg-orva-light-bg dark:hover:bg-orva-dark-bg';

export function ModelPreferencesTab() {
  const { t, language } = useTranslation();
  const models = useModelStore((s) => s.models);
  const preferences = useModelStore((s) => s.preferences);
  const lastFetched = useModelStore((s) => s.lastFetched);
  const setPreference = useModelStore((s) => s.setPreference);
  const apiMode = useSettingsStore((s) => s.apiMode);
  const providerKeys = useSettingsStore((s) => s.providerKeys);
  const currency = useSettingsStore((s) => s.currency);
  const usdToNokRate = useSettingsStore((s) => s.usdToNokRate);

  const [categories, setCategories] = useState<CatalogCategory[]>([]);
  const [search, setSearch] = useState('');
  const [category, setCategory] = useState<string | null>(null);
  const [hideHidden, setHideHidden] = useState(false);

  useEffect(() => {
    let alive = true;
    getCategories().then(
      (c) => {
        if (alive) setCategories(c);
      },
      () => undefined,
    );
    return () => {
      alive = false;
    };
  }, []);

  const { formatCostPrecise } = useMemo(
    () => currencyFormat({ currency, language, usdToNokRate }),
    [currency, language, usdToNokRate],
  );
  const grouping = useMemo(() => new Intl.NumberFormat(formattingLocale(language)), [language]);
  // `lastFetched` moves when the entitlement cache is refilled.
  const rows = useMemo(
    () =>
      modelsTabList(models, preferences, getCachedAllowedModels(), { apiMode, providerKeys, creditBalance: 0 }, {
        category,
        search,
        hideHidden,
      }),
    [models, preferences, lastFetched, apiMode, providerKeys, category, search, hideHidden],
  );
  const prefs = useMemo(() => preferencesById(preferences), [preferences]);
  const { band, ref: list } = useScrollWindow();
  const shown = rowsInWindow(band, 0, TAB_ROW_HEIGHT, rows.length);

  return (
    <section data-testid="models-tab" className="flex flex-col gap-4">
      <header>
        <h2 className="text-lg font-semibold text-orva-light-text dark:text-orva-dark-text">{t('settings.modelPreferencesTitle')}</h2>
        <p className="mt-1 text-sm text-orva-light-muted dark:text-orva-dark-muted">{t('settings.modelPreferencesIntro')}</p>
      </header>

      <SearchField
        value={search}
        onChange={setSearch}
        placeholder={t('settings.modelSearchPlaceholder')}
        clearLabel={t('common.cancel')}
        testId="models-tab-search"
      />

      {categories.length > 0 && (
        <div className="flex flex-wrap gap-2" role="group" aria-label={t('settings.modelPreferencesTitle')}>
          <button type="button" aria-pressed={category === null} className={chipClass(category === null)} onClick={() => setCategory(null)}>
            {t('settings.modelCategoryAll')}
          </button>
          {categories.map((c) => (
            <button
              key={c.code}
              type="button"
              aria-pressed={category === c.code}
              className={chipClass(category === c.code)}
              onClick={() => setCategory(category === c.code ? null : c.code)}
            >
              {language === 'nb' ? c.display_name_nb : c.display_name_en}
            </button>
          ))}
        </div>
      )}

      <label className="flex w-fit cursor-pointer items-center gap-2 text-sm text-orva-light-text dark:text-orva-dark-text">
        <input
          type="checkbox"
          role="switch"
          checked={hideHidden}
          onChange={(e) => setHideHidden(e.target.checked)}
          className="h-4 w-4 accent-orva-accent"
        />
        {t('settings.modelHideHiddenToggle')}
      </label>

      {rows.length === 0 ? (
        <p className="py-8 text-center text-sm text-orva-light-muted dark:text-orva-dark-muted">{t('settings.modelEmpty')}</p>
      ) : (
        <ul
          ref={list}
          className="custom-scroll max-h-[60vh] overflow-y-auto rounded-xl border border-orva-light-border dark:border-orva-dark-border"
          data-testid="models-tab-list"
        >
          {shown.start > 0 && <li aria-hidden style={{ height: shown.start * TAB_ROW_HEIGHT }} />}
          {rows.slice(shown.start, shown.end).map((m) => {
            const pref = prefs.get(m.id);
            const favorite = pref?.isFavorite === true;
            const hidden = pref?.isHidden === true;
            const context = m.contextWindow ? ` · ${grouping.format(m.contextWindow)} ctx` : '';
            const priceLine =
              `${formatCostPrecise(m.inputPricePer1k)}/1K ${t('settings.modelInputShort')} · ` +
              `${formatCostPrecise(m.outputPricePer1k)}/1K ${t('settings.modelOutputShort')}${context}`;
            const detail = m.tier ? `${m.provider} · ${m.tier}` : m.provider;
            const starTitle = t(favorite ? 'settings.modelUnfavorite' : 'settings.modelFavorite');
            const eyeTitle = t(hidden ? 'settings.modelUnhide' : 'settings.modelHide');
            const starLabel = `${starTitle}: ${m.name}`;
            const eyeLabel = `${eyeTitle}: ${m.name}`;
            return (
              <li
                key={m.id}
                data-testid={`models-tab-row-${m.id}`}
                data-hidden={hidden || undefined}
                style={{ height: TAB_ROW_HEIGHT }}
                className={
                  'flex items-center gap-3 border-b border-orva-light-border px-4 last:border-b-0 dark:border-orva-dark-border ' +
                  (hidden ? 'opacity-50' : '')
                }
              >
                <div className="min-w-0 flex-1">
                  <div className="truncate text-sm font-medium text-orva-light-text dark:text-orva-dark-text">{m.name}</div>
                  <div className="truncate text-xs text-orva-light-muted dark:text-orva-dark-muted">{detail}</div>
                  <div className="mt-0.5 font-mono text-xs text-orva-light-muted dark:text-orva-dark-muted">{priceLine}</div>
                </div>
                <button
                  type="button"
                  aria-pressed={favorite}
                  aria-label={starLabel}
                  title={starTitle}
                  onClick={() => setPreference(m.id, { isFavorite: !favorite })}
                  className={toggleButton + (favorite ? ' text-orva-warning' : ' text-orva-light-muted dark:text-orva-dark-muted')}
                >
                  <Star size={16} aria-hidden fill={favorite ? 'currentColor' : 'none'} />
                </button>
                <button
                  type="button"
                  aria-pressed={hidden}
                  aria-label={eyeLabel}
                  title={eyeTitle}
                  onClick={() => setPreference(m.id, { isHidden: !hidden })}
                  className={toggleButton + ' text-orva-light-muted dark:text-orva-dark-muted'}
                >
                  {hidden ? <EyeOff size={16} aria-hidden /> : <Eye size={16} aria-hidden />}
                </button>
              </li>
            );
          })}
          {shown.end < rows.length && <li aria-hidden style={{ height: (rows.length - shown.end) * TAB_ROW_HEIGHT }} />}
        </ul>
      )}

      <p className="text-xs text-orva-light-muted dark:text-orva-dark-muted">{t('settings.modelChangesSync')}</p>
    </section>
  );
}
