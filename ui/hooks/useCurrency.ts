// Money in the user's currency for views: the settings store's currency,
// language and exchange rate, given to the one formatter of ui/lib/money.
import { useMemo } from 'react';
import { currencyFormat, type CurrencyFormat } from '../lib/money';
import { useSettingsStore } from '../store/settingsStore';

export type { CurrencyFormat } from '../lib/money';

/** {formatCostPrecise, symbol, code, isNok}; a new value only when language, currency or rate change. */
export function useCurrency(): CurrencyFormat {
  const language = useSettingsStore((s) => s.language);
  const currency = useSettingsStore((s) => s.currency);
  const usdToNokRate = useSettingsStore((s) => s.usdToNokRate);
  return useMemo(() => currencyFormat({ language, currency, usdToNokRate }), [language, currency, usdToNokRate]);
}
