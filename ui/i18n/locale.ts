// The culture of language-dependent number and date formatting.

/** "nb-NO" for Norwegian, "en-US" for every other interface language. */
export function formattingLocale(language: string): 'nb-NO' | 'en-US' {
  return language === 'nb' ? 'nb-NO' : 'en-US';
}
