// The account's preferences as the account server spells them: cultures
// for languages, upper-case currencies. Pushing and pulling the currency
// follow different rules on purpose: a value the page does not know is
// sent as "NOK" but read back as "auto".
import type { CurrencySetting, Language } from './settingsTypes';

/** "nb" gives "nb-NO", anything else "en-US". */
export function languageToCulture(language: string): string {
  return language === 'nb' ? 'nb-NO' : 'en-US';
}

/** "nb-NO" or "nb" give "nb", "en-US" or "en" give "en", anything else no value. */
export function cultureToLanguage(culture: unknown): Language | undefined {
  if (culture === 'nb-NO' || culture === 'nb') return 'nb';
  if (culture === 'en-US' || culture === 'en') return 'en';
  return undefined;
}

/** The push: "auto" gives "AUTO", "usd" gives "USD", anything else "NOK". */
export function currencyToServer(currency: string): 'AUTO' | 'USD' | 'NOK' {
  if (currency === 'auto') return 'AUTO';
  if (currency === 'usd') return 'USD';
  return 'NOK';
}

/**
 * The pull: absent or null gives "auto"; a value that is not text gives no
 * value; text is upper-cased, "AUTO" or empty give "auto", "USD" and "NOK"
 * their own, any other text "auto".
 */
export function normalizeCurrencyPreference(value: unknown): CurrencySetting | undefined {
  if (value === undefined || value === null) return 'auto';
  if (typeof value !== 'string') return undefined;
  const upper = value.toUpperCase();
  if (upper === 'USD') return 'usd';
  if (upper === 'NOK') return 'nok';
  return 'auto';
}
