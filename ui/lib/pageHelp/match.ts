// Finding the help entry of a page from its path.
import { PAGE_HELP } from './table';
import type { PageHelpBlock, PageHelpEntry } from './types';

const segmentsOf = (path: string): string[] => path.split('/').filter((s) => s !== '');
const isParameter = (segment: string): boolean => segment.startsWith(':');

/**
 * Whether `path` fits `pattern`: both split at "/" with empty segments
 * dropped have the same number of segments, and each pattern segment is a
 * parameter (":name") or equals the path's segment exactly, letter case
 * included. So "/chat/" fits "/chat", and "/Chat" does not.
 */
export function matchRoutePattern(pattern: string, path: string): boolean {
  const want = segmentsOf(pattern);
  const have = segmentsOf(path);
  return want.length === have.length && want.every((segment, i) => isParameter(segment) || segment === have[i]);
}

const literalSegments = (pattern: string): number => segmentsOf(pattern).filter((s) => !isParameter(s)).length;

/**
 * The entry for `path` (a path without query or fragment): of the entries
 * whose route fits it, the one with the most literal segments, the earliest
 * in the table among equals; null when none fits.
 */
export function findPageHelp(path: string, entries: readonly PageHelpEntry[] = PAGE_HELP): PageHelpEntry | null {
  let best: PageHelpEntry | null = null;
  for (const entry of entries) {
    if (!matchRoutePattern(entry.route, path)) continue;
    if (best === null || literalSegments(entry.route) > literalSegments(best.route)) best = entry;
  }
  return best;
}

/** The entry whose route is exactly `route` (no matching): how related links find their titles. */
export function pageHelpForRoute(route: string, entries: readonly PageHelpEntry[] = PAGE_HELP): PageHelpEntry | null {
  return entries.find((e) => e.route === route) ?? null;
}

/** The Norwegian block for "nb", the English block for every other language. */
export function pickLanguageBlock(entry: PageHelpEntry, language: string): PageHelpBlock {
  return language === 'nb' ? entry.nb : entry.en;
}
