// The table of interface texts: one member per interface language, each with
// the same namespaces, keys and placeholders.
import { en } from './en';
import { nb } from './nb';

export type Language = 'en' | 'nb';

export const TRANSLATIONS: { readonly en: typeof en; readonly nb: typeof en } = { en, nb };
