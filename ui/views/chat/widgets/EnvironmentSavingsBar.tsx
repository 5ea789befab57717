// The account's footprint in the chat header: energy, water, CO2 and
// computing time, from the dashboard snapshot. It reloads with the sync
// frequency, at a manual refresh and 1.2 s after the conversation's message
// count settles; a failed load keeps the figures already shown.
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { Cloud, Cpu, Droplets, Zap } from 'lucide-react';
import { useTranslation, type TranslationKey } from '../../../i18n/useTranslation';
import { formattingLocale } from '../../../i18n/locale';
import { formatFixed } from '../../../lib/format';
import { useManualRefreshListener } from '../../../hooks/manualRefresh';
import { useSyncFrequencyRefresh } from '../../../hooks/useSyncFrequencyRefresh';
import { useChatStore } from '../../../store/chatStore';
import { useSettingsStore } from '../../../store/settingsStore';
import { widgetSources, type EnvironmentFigures } from './widgetSources';

/** The wait after the last change of the message count before the figures reload. */
export const ENVIRONMENT_RELOAD_DELAY_MS = 1200;

interface Item {
  id: string;
  icon: ReactNode;
  label: TranslationKey;
  unit: TranslationKey;
  value: (f: EnvironmentFigures) => number;
  decimals: number;
}

const ITEMS: readonly Item[] = [
  { id: 'energy', icon: <Zap size={12} />, label: 'chat.envEnergy', unit: 'chat.envKwh', value: (f) => f.energyKwh, decimals: 3 },
  { id: 'water', icon: <Droplets size={12} />, label: 'chat.envWater', unit: 'chat.envLiters', value: (f) => f.waterLiters, decimals: 3 },
  { id: 'co2', icon: <Cloud size={12} />, label: 'chat.envCo2', unit: 'chat.envGrams', value: (f) => f.co2Kg * 1000, decimals: 1 },
  { id: 'cpu', icon: <Cpu size={12} />, label: 'chat.envCpu', unit: 'chat.envSeconds', value: (f) => f.gpuHours * 3600, decimals: 1 },
];

export function EnvironmentSavingsBar() {
  const { t, language } = useTranslation();
  const syncFrequency = useSettingsStore((s) => s.syncFrequency);
  const messageCount = useChatStore((s) => s.messages.length);
  const [figures, setFigures] = useState<EnvironmentFigures | null>(null);
  const mounted = useRef(true);

  const reload = useCallback(() => {
    widgetSources.loadEnvironment().then(
      (f) => {
        if (mounted.current) setFigures(f);
      },
      (e: unknown) => console.warn('[EnvironmentSavingsBar] load failed:', e),
    );
  }, []);

  useEffect(() => {
    mounted.current = true;
    reload();
    return () => {
      mounted.current = false;
    };
  }, [reload]);
  useSyncFrequencyRefresh(syncFrequency, reload);
  useManualRefreshListener(reload);
  useEffect(() => {
    if (messageCount === 0) return undefined;
    const timer = setTimeout(reload, ENVIRONMENT_RELOAD_DELAY_MS);
    return () => clearTimeout(timer);
  }, [messageCount, reload]);

  const hasData = figures !== null && figures.totalTokensUsed > 0;
  const locale = formattingLocale(language);
  const totalSaved = t('chat.totalSavedShort');
  const tooltip = (label: string, value: string, unit: string) =>
    `${label}: ${value} ${unit} ${t('chat.envSaved')} (${totalSaved.toLowerCase()})`;
  return (
    <div className="flex flex-wrap items-center gap-x-3 text-xs text-orva-light-muted dark:text-orva-dark-muted" data-testid="environment-savings">
      <span>{totalSaved + ':'}</span>
      {ITEMS.map((item) => {
        const value = hasData ? formatFixed(item.value(figures), item.decimals, locale) : '—';
        const unit = t(item.unit);
        return (
          <span
            key={item.id}
            className="inline-flex items-center gap-1"
            data-testid={`env-${item.id}`}
            title={tooltip(t(item.label), value, unit)}
          >
            <span className="text-orva-success">{item.icon}</span>
            <span className="font-medium text-orva-light-text dark:text-orva-dark-text">{value}</span>
            <span>{unit}</span>
          </span>
        );
      })}
    </div>
  );
}
