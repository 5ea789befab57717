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

const hasOwn = (obj: object, name: string): boolean => Object.prototype.hasOwnProperty.call(obj, name);

/**
 * The text of `key` ("namespace.name", up to two group levels between) in
 * `language`. Answers the key itself when the language is unknown, a segment
 * names no own member, or the path ends at a namespace or group. Only own
 * members count, so "constructor.name" never reaches Object's prototype.
 * Never throws, never logs, never falls back to another language.
 */
export function translate(language: string, key: TranslationKey): string {
  let node: unknown = TRANSLATIONS;
  for (const segment of [language, ...key.split('.')]) {
    if (typeof node !== 'object' || node === null || !hasOwn(node, segment)) return key;
    node = (node as Record<string, unknown>)[segment];
  }
  return typeof node === 'string' ? node : key;
}
