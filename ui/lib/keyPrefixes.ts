// The starts of API keys as their issuers publish them: configuration shared
// by the key fields' placeholders (ui/i18n/textConfig.ts) and the guess of a
// pasted key's provider on the keys page. The catalogue's own patterns and
// prefixes (catalogClient's `detectProviderFromKey`) are a separate rule.

export const KEY_PREFIXES = {
  /** OrvaCo's proxy key. */
  orva: 'orva_',
  /** A longer form of OpenAI's prefix, so it is compared first. */
  anthropic: 'sk-ant-',
  openai: 'sk-',
  /** Google's API keys; the only prefix compared with its letter case. */
  google: 'AIza',
  xai: 'xai-',
  groq: 'gsk_',
  /** Cohere publishes no prefix; its keys are taken by these two letters and a hyphen. */
  cohere: 'co-',
} as const;

/** Lower-cased comparisons, tried in this order after Anthropic, OpenAI and Google. */
const LOWER_CASE_AFTER_GOOGLE = ['xai', 'groq', 'cohere'] as const;

/**
 * The provider a pasted key belongs to by its start, or null. Surrounding
 * white space is ignored; every prefix but Google's is compared without
 * letter case.
 */
export function guessProviderFromKeyPrefix(key: string): string | null {
  const trimmed = key.trim();
  if (!trimmed) return null;
  const lower = trimmed.toLowerCase();
  if (lower.startsWith(KEY_PREFIXES.anthropic)) return 'anthropic';
  if (lower.startsWith(KEY_PREFIXES.openai)) return 'openai';
  if (trimmed.startsWith(KEY_PREFIXES.google)) return 'google';
  for (const provider of LOWER_CASE_AFTER_GOOGLE) {
    if (lower.startsWith(KEY_PREFIXES[provider])) return provider;
  }
  return null;
}
