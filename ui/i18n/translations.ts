// The table of interface texts: one member per interface language, each with
// the same namespaces, keys and placeholders.
import { en } from './en';
import { nb } from './nb';

export type Language = 'en' | 'nb';

export const TRANSLATIONS: { readonly en: typeof en; readonly nb: typeof en } = { en, nb };

/** The paths of a table's texts: names joined by ".", down to each string. */
type TextPaths<T, Prefix extends string = ''> = {
  [K in keyof T & string]: T[K] extends string ? `${Prefix}${K}` : TextPaths<T[K], `${Prefix}${K}.`>;
}[keyof T & string];

/** Every key of the English table (so of both); a misspelt key fails the type check. */
export type TranslationKey = TextPaths<typeof en>;
