// The chat header's model drop-down: the displayable models in three
// sections (favourites, recently used, all), each disabled model marked with
// why. Choosing a model sets the chat's selection and records the use on the
// account server. The closed button shows a usable fallback when the
// selection is not usable, without changing the selection. When neither the
// catalogue nor the local cache gave a model, the wait ends: the button
// says so and a retry button beside it asks the catalogue again.
import { ChevronDown, CircleAlert, CreditCard, KeyRound, RefreshCw } from 'lucide-react';
import { type ReactNode, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { useTranslation } from '../../i18n/useTranslation';
import { refresh as refreshCatalog } from '../../lib/catalogClient';
import { pickerBanner, pickerButtonModel, pickerSections, type DisplayableModel } from '../../lib/catalogModels';
import { touchModel } from '../../lib/modelPreferences';
import { currencyFormat } from '../../lib/money';
import { useChatStore } from '../../store/chatStore';
import { useModelStore } from '../../store/modelStore';
import { useSettingsStore } from '../../store/settingsStore';
import { ModelPickerSection, PICKER_HEADING_HEIGHT, PICKER_ROW_HEIGHT } from './ModelPickerSection';
import { rowsInWindow, useScrollWindow } from './scrollWindow';

/** The least time between two catalogue refreshes caused by window focus. */
export const PICKER_REFRESH_MIN_INTERVAL_MS = 60_000;

export function ModelPicker() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const models = useModelStore((s) => s.models);
  const isLoaded = useModelStore((s) => s.isLoaded);
  const preferences = useModelStore((s) => s.preferences);
  const lastFetched = useModelStore((s) => s.lastFetched);
  const apiMode = useSettingsStore((s) => s.apiMode);
  const creditBalance = useSettingsStore((s) => s.creditBalance);
  const providerKeys = useSettingsStore((s) => s.providerKeys);
  const language = useSettingsStore((s) => s.language);
  const currency = useSettingsStore((s) => s.currency);
  const usdToNokRate = useSettingsStore((s) => s.usdToNokRate);
  const setShowBuyCreditsModal = useSettingsStore((s) => s.setShowBuyCreditsModal);
  const selectedModelId = useChatStore((s) => s.selectedModelId);
  const setSelectedModelId = useChatStore((s) => s.setSelectedModelId);

  const [open, setOpen] = useState(false);
  const [refreshing, setRefreshing] = useState(false);
  const lastRefresh = useRef(0);
  const root = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const { band, ref: scroller } = useScrollWindow();

  const { formatCostPrecise } = useMemo(
    () => currencyFormat({ currency, language, usdToNokRate }),
    [currency, language, usdToNokRate],
  );
  // Derived from the store, the entitlement cache (which moves `lastFetched`) and the payment state.
  const displayable = useMemo(
    () => useModelStore.getState().getDisplayableModels(),
    [models, preferences, lastFetched, apiMode, creditBalance, providerKeys, language],
  );
  const shown = pickerButtonModel(displayable, selectedModelId);
  const noModels = models.length === 0;
  // Loaded with no model at all: the catalogue did not answer and nothing was cached.
  const failed = noModels && isLoaded && !refreshing;
  const loading = noModels && !failed;

  const close = useCallback(() => {
    setOpen(false);
    button.current?.focus();
  }, []);

  const runRefresh = useCallback(async () => {
    lastRefresh.current = Date.now();
    await refreshCatalog();
    await useModelStore.getState().loadModels();
  }, []);

  useEffect(() => {
    const onFocus = () => {
      if (Date.now() - lastRefresh.current < PICKER_REFRESH_MIN_INTERVAL_MS) return;
      runRefresh().catch(() => undefined);
    };
    window.addEventListener('focus', onFocus);
    return () => window.removeEventListener('focus', onFocus);
  }, [runRefresh]);

  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') close();
    };
    const onPointer = (e: PointerEvent) => {
      if (root.current && !root.current.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener('keydown', onKey);
    document.addEventListener('pointerdown', onPointer);
    return () => {
      document.removeEventListener('keydown', onKey);
      document.removeEventListener('pointerdown', onPointer);
    };
  }, [open, close]);

  const onRefreshClick = async () => {
    if (refreshing) return;
    setRefreshing(true);
    try {
      await runRefresh();
    } catch {
      // The store keeps its list; the spinner only stops.
    } finally {
      setRefreshing(false);
    }
  };

  const choose = (model: DisplayableModel) => {
    setSelectedModelId(model.id);
    close();
    void touchModel(model.id);
  };

  const sections = pickerSections(displayable, preferences, Date.now());
  const headed = sections.favorites.length > 0 || sections.recent.length > 0;
  const banner = pickerBanner(displayable);
  const sectionProps = { selectedModelId, onSelect: choose, formatCost: formatCostPrecise, t };
  // The sections in order, each with where its rows begin in the scrolling box.
  let offset = 0;
  const shownSections = [
    { key: 'favorites', label: t('chat.sectionFavorites'), models: sections.favorites },
    { key: 'recent', label: t('chat.sectionRecent'), models: sections.recent },
    { key: 'all', label: headed ? t('chat.sectionAll') : '', models: sections.all },
  ]
    .filter((x) => x.models.length > 0)
    .map((x) => {
      const rowsTop = offset + (x.label ? PICKER_HEADING_HEIGHT : 0);
      offset = rowsTop + x.models.length * PICKER_ROW_HEIGHT;
      return { ...x, rows: rowsInWindow(band, rowsTop, PICKER_ROW_HEIGHT, x.models.length) };
    });

  let placeholder = t('chat.modelNoneSelected');
  if (loading) placeholder = t('chat.modelLoading');
  else if (failed) placeholder = t('chat.modelsLoadFailed');

  return (
    <div ref={root} className="relative flex items-center gap-1.5" data-testid="model-picker">
      <button
        ref={button}
        type="button"
        data-testid="model-picker-button"
        aria-haspopup="dialog"
        aria-expanded={open}
        aria-label={t(failed ? 'chat.modelsLoadFailed' : 'chat.modelSelect')}
        title={t(failed ? 'chat.modelsLoadFailed' : 'chat.modelSelect')}
        disabled={noModels}
        onClick={() => setOpen((o) => !o)}
        className={
          'flex max-w-72 items-center gap-2 rounded-lg border border-orva-light-border bg-orva-light-surface px-3 py-1.5 text-sm ' +
          'text-orva-light-text hover:border-orva-accent focus-visible:outline-2 focus-visible:outline-orva-accent ' +
          'dark:border-orva-dark-border dark:bg-orva-dark-surface dark:text-orva-dark-text ' +
          (loading ? 'cursor-wait opacity-70' : '') +
          (failed ? 'border-orva-warning/50 dark:border-orva-warning/50' : '')
        }
      >
        {failed && <CircleAlert size={14} aria-hidden className="shrink-0 text-orva-warning" />}
        <span className="min-w-0 truncate" data-testid="model-picker-current">
          {shown ? shown.name : placeholder}
        </span>
        {shown && (
          <span className="shrink-0 text-xs text-orva-light-muted dark:text-orva-dark-muted">{shown.provider}</span>
        )}
        <ChevronDown size={14} aria-hidden className="shrink-0" />
      </button>
      {failed && (
        <button
          type="button"
          data-testid="model-picker-retry"
          aria-label={t('chat.modelsRetry')}
          title={t('chat.modelsRetry')}
          onClick={() => void onRefreshClick()}
          className={
            'flex shrink-0 items-center gap-1 rounded-lg border border-orva-light-border px-2 py-1.5 text-xs font-medium ' +
            'text-orva-accent hover:border-orva-accent focus-visible:outline-2 focus-visible:outline-orva-accent dark:border-orva-dark-border'
          }
        >
          <RefreshCw size={13} aria-hidden />
          {/* The header row is narrow in a small window: the icon alone there, its name kept in the label. */}
          <span aria-hidden className="hidden lg:inline">
            {t('chat.modelsRetry')}
          </span>
        </button>
      )}
      {open && (
        <div
          role="dialog"
          aria-label={t('chat.modelSelect')}
          data-testid="model-picker-list"
          className={
            'absolute top-full left-0 z-40 mt-1 flex max-h-[28rem] w-96 flex-col overflow-hidden rounded-xl border shadow-xl ' +
            'border-orva-light-border bg-orva-light-surface dark:border-orva-dark-border dark:bg-orva-dark-surface'
          }
        >
          <div className="flex items-center justify-between border-b border-orva-light-border px-3 py-2 dark:border-orva-dark-border">
            <span className="text-xs font-semibold text-orva-light-muted dark:text-orva-dark-muted">{t('chat.modelSelect')}</span>
            <button
              type="button"
              data-testid="model-picker-refresh"
              aria-label={t('chat.refreshCatalog')}
              title={t('chat.refreshCatalog')}
              aria-busy={refreshing}
              onClick={() => void onRefreshClick()}
              className="rounded-md p-1 text-orva-light-muted hover:text-orva-accent focus-visible:outline-2 focus-visible:outline-orva-accent dark:text-orva-dark-muted"
            >
              <RefreshCw size={14} aria-hidden className={refreshing ? 'animate-spin' : ''} />
            </button>
          </div>
          {banner === 'low-balance' && (
            <PickerBanner
              testId="model-picker-banner-low-balance"
              icon={<CreditCard size={16} aria-hidden />}
              title={t('chat.modelLowBalanceTitle')}
              body={t('chat.modelLowBalanceBody')}
              action={t('chat.modelLowBalanceBuy')}
              onAction={() => {
                setOpen(false);
                setShowBuyCreditsModal(true, 'userInitiated');
              }}
            />
          )}
          {banner === 'no-provider-key' && (
            <PickerBanner
              testId="model-picker-banner-no-key"
              icon={<KeyRound size={16} aria-hidden />}
              title={t('chat.modelNoKeyTitle')}
              body={t('chat.modelNoKeyBody')}
              action={t('chat.modelNoKeyOpen')}
              onAction={() => {
                setOpen(false);
                navigate('/settings?tab=api-mode');
              }}
            />
          )}
          <div ref={scroller} className="custom-scroll min-h-0 overflow-y-auto" data-testid="model-picker-rows">
            {displayable.length === 0 ? (
              <p className="px-3 py-6 text-center text-sm text-orva-light-muted dark:text-orva-dark-muted">
                {t('settings.addApiKey')}
              </p>
            ) : (
              shownSections.map((x) => (
                <ModelPickerSection key={x.key} label={x.label} models={x.models} rows={x.rows} {...sectionProps} />
              ))
            )}
          </div>
        </div>
      )}
    </div>
  );
}

interface PickerBannerProps {
  testId: string;
  icon: ReactNode;
  title: string;
  body: string;
  action: string;
  onAction(): void;
}

function PickerBanner({ testId, icon, title, body, action, onAction }: PickerBannerProps) {
  return (
    <div data-testid={testId} role="note" className="m-2 rounded-lg border border-orva-warning/30 bg-orva-warning/10 p-3 text-sm">
      <div className="flex items-center gap-2 font-semibold text-orva-warning">
        {icon}
        <span>{title}</span>
      </div>
      <p className="mt-1 text-orva-light-text dark:text-orva-dark-text">{body}</p>
      <button
        type="button"
        onClick={onAction}
        className="mt-2 rounded-md fill-accent-button px-3 py-1 text-xs font-semibold focus-visible:outline-2 focus-visible:outline-orva-accent"
      >
        {action}
      </button>
    </div>
  );
}
