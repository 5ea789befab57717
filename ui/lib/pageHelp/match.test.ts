// Finding a page's entry: the route matcher, the choice among matching
// entries and the language block.
import { describe, expect, it } from 'vitest';
import { findPageHelp, matchRoutePattern, pageHelpForRoute, pickLanguageBlock } from './match';
import { PAGE_HELP } from './table';
import type { PageHelpEntry } from './types';

describe('matchRoutePattern', () => {
  it.each([
    ['/chat', '/chat', true],
    ['/chat', '/chat/', true],
    ['/chat', 'chat', true],
    ['/chat', '/Chat', false],
    ['/chat', '/chat/x', false],
    ['/settings/providers', '/settings//providers', true],
    ['/settings/providers/:slug', '/settings/providers/anthropic', true],
    ['/settings/providers/:slug', '/settings/Providers/anthropic', false],
    ['/settings/providers/:slug', '/settings/providers', false],
    ['/settings/providers/:slug', '/settings/providers/anthropic/models', false],
    ['/help', '/', false],
  ])('%s against %s: %s', (pattern, path, expected) => {
    expect(matchRoutePattern(pattern, path)).toBe(expected);
  });
});

describe('findPageHelp', () => {
  it.each([
    ['/settings/providers/anthropic', '/settings/providers/:slug'],
    ['/settings/providers/open%20ai', '/settings/providers/:slug'],
    ['/settings/providers', '/settings/providers'],
    ['/settings', '/settings'],
    ['/chat/', '/chat'],
    ['/help/demo', '/help/demo'],
    ['/Chat', null],
    ['/', null],
    ['/reports/unknown', null],
    ['/savings', null],
  ])('finds the entry of %s: %s', (path, route) => {
    expect(findPageHelp(path)?.route ?? null).toBe(route);
  });

  const fixture = (...routes: string[]): PageHelpEntry[] => routes.map((route) => ({ ...PAGE_HELP[0]!, route }));

  it('prefers more literal segments wherever the entry stands, and the earliest among equals', () => {
    const entries = fixture('/a/:x', '/:y/b', '/a/b');
    expect(findPageHelp('/a/b', entries)).toBe(entries[2]);
    expect(findPageHelp('/a/c', entries)).toBe(entries[0]);
    expect(findPageHelp('/z/b', entries)).toBe(entries[1]);
    const tied = fixture('/:y/c', '/a/:x');
    expect(findPageHelp('/a/c', tied)).toBe(tied[0]);
  });
});

describe('pageHelpForRoute', () => {
  it('takes the route literally, parameters included', () => {
    expect(pageHelpForRoute('/settings/providers/:slug')?.en.title).toBe('Provider detail page');
    expect(pageHelpForRoute('/settings/providers/anthropic')).toBeNull();
    expect(pageHelpForRoute('/savings')).toBeNull();
  });
});

describe('pickLanguageBlock', () => {
  const chat = findPageHelp('/chat')!;
  it.each([
    ['nb', chat.nb],
    ['en', chat.en],
    ['de', chat.en],
    ['NB', chat.en],
    ['', chat.en],
  ])('gives %s its block', (language, block) => {
    expect(pickLanguageBlock(chat, language)).toBe(block);
  });
});
