// In direct mode, what a reply would have cost without and with the proxy's
// compression, estimated from the text lengths and the model's list prices.
import { useEffect, useState } from 'react';
import { useTranslation } from '../../../i18n/useTranslation';
import { useCurrency } from '../../../hooks/useCurrency';
import { useChatStore } from '../../../store/chatStore';
import { useSettingsStore } from '../../../store/settingsStore';
import { estimateCostComparison, estimateTokens } from './savingsFigures';
import { widgetSources } from './widgetSources';
import { MARKS } from './marks';

export function CostComparison({ messageId, modelId }: { messageId: string; modelId?: string }) {
  const { t } = useTranslation();
  const { formatCostPrecise } = useCurrency();
  const apiMode = useSettingsStore((s) => s.apiMode);
  const useProxy = useSettingsStore((s) => s.useProxy);
  const messages = useChatStore((s) => s.messages);
  const selectedModelId = useChatStore((s) => s.selectedModelId);
  const [ratio, setRatio] = useState<number | null>(null);
  const direct = apiMode === 'own-key' && !useProxy;

  useEffect(() => {
    if (!direct) return undefined;
    let live = true;
    widgetSources.loadCompressionRatioDefault().then(
      (r) => {
        if (live) setRatio(r);
      },
      (e: unknown) => console.warn('[CostComparison] formulas failed:', e),
    );
    return () => {
      live = false;
    };
  }, [direct]);

  if (!direct || ratio === null) return null;
  const prices = widgetSources.modelPrices(modelId ?? selectedModelId);
  const index = messages.findIndex((m) => m.id === messageId);
  const reply = index >= 0 ? messages[index] : undefined;
  if (prices === null || reply === undefined || reply.role !== 'assistant') return null;
  const question = messages
    .slice(0, index)
    .reverse()
    .find((m) => m.role === 'user');
  if (question === undefined) return null;
  const input = estimateTokens(question.content);
  const output = estimateTokens(reply.content);
  if (input === 0 && output === 0) return null;
  const { costWithoutOrva, costWithOrva } = estimateCostComparison(input, output, prices.inputPricePer1k, prices.outputPricePer1k, ratio);
  if (costWithoutOrva <= 0 && costWithOrva <= 0) return null;
  return (
    <div className="flex items-center gap-1.5 text-xs text-orva-light-muted dark:text-orva-dark-muted" data-testid="cost-comparison">
      <span>{t('costComparison.withoutOrva')}</span>
      <span className="font-medium text-orva-light-text dark:text-orva-dark-text" data-testid="cost-without">{formatCostPrecise(costWithoutOrva)}</span>
      <span aria-hidden="true">{MARKS.slash}</span>
      <span>{t('costComparison.withOrva')}</span>
      <span className="font-medium text-orva-success" data-testid="cost-with">{formatCostPrecise(costWithOrva)}</span>
      <span className="cursor-help" title={t('costComparison.disclaimerEstimate')}>{MARKS.estimate}</span>
    </div>
  );
}
