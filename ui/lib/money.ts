// Money as the interface writes it. Amounts are held in US dollars and shown
// in dollars or Norwegian kroner by the user's currency setting; `useCurrency`
// gives views this formatter for the settings store's values, and the PDF
// reports call it with the same values.
import { finiteOr0 } from './numbers';

export type CurrencyCode = 'usd' | 'nok';

export interface CurrencySettings {
  /** "auto", "usd" or "nok". */
  currency: string;
  /** "en" or "nb". */
  language: string;
  /** NOK per US dollar. */
  usdToNokRate: number;
}

export interface CurrencyFormat {
  /** An amount in USD, converted and written with `costDecimals` decimals. */
  formatCostPrecise(amountUsd: number): string;
  symbol: 'kr' | '$';
  code: 'NOK' | 'USD';
  isNok: boolean;
}

/** The currency shown: the setting when it names one, else kroner for Norwegian and dollars otherwise. */
export function resolveCurrency(currency: string, language: string): CurrencyCode {
  if (currency === 'usd' || currency === 'nok') return currency;
  return language === 'nb' ? 'nok' : 'usd';
}

/** 4 decimals from 1 (in absolute value) up, else 6. */
export function costDecimals(x: number): number {
  return Math.abs(x) >= 1 ? 4 : 6;
}

/**
 * Fixed decimals, "." as decimal mark, no grouping. In kroner the decimals
 * are chosen on the converted value, and an unset rate gives zero amounts;
 * a negative amount keeps its minus sign after the "$".
 */
export function currencyFormat(settings: CurrencySettings): CurrencyFormat {
  const isNok = resolveCurrency(settings.currency, settings.language) === 'nok';
  const rate = finiteOr0(settings.usdToNokRate);
  const formatCostPrecise = isNok
    ? (amountUsd: number): string => {
        const v = finiteOr0(amountUsd) * rate;
        return `${v.toFixed(costDecimals(v))} kr`;
      }
    : (amountUsd: number): string => {
        const v = finiteOr0(amountUsd);
        return `$${v.toFixed(costDecimals(v))}`;
      };
  return isNok
    ? { formatCostPrecise, symbol: 'kr', code: 'NOK', isNok }
    : { formatCostPrecise, symbol: '$', code: 'USD', isNok };
}
