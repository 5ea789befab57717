// The page-help table against the list of pages it must describe.
import { describe, expect, it } from 'vitest';
import { MANUAL_GROUPS, PAGE_HELP } from './table';
import type { ManualGroup, PageHelpBlock } from './types';

type Row = [route: string, icon: string, group: ManualGroup, order: number, title: string, counts: string, related: string[]];

// Route, icon, group, order, English title, sections / tips / shortcuts, related routes, in table order.
const EXPECTED: Row[] = [
  ['/onboarding', 'log-in', 'getting-started', 100, 'Sign-in and first-time setup', '3/2/0', []],
  ['/welcome', 'sparkles', 'getting-started', 110, 'Welcome wizard', '3/0/0', []],
  ['/chat', 'message-square', 'main-app', 200, 'Chat — your main workspace', '6/0/6', ['/knowledge', '/credit-balance', '/settings']],
  ['/dashboard', 'layout-dashboard', 'main-app', 210, 'Dashboard', '3/0/0', ['/credit-balance', '/analytics', '/profile']],
  ['/credit-balance', 'wallet', 'economy', 300, 'Balance and buying credits', '4/2/0', ['/dashboard', '/profile']],
  ['/profile', 'user', 'main-app', 220, 'Profile and account', '4/0/0', ['/credit-balance', '/dashboard']],
  ['/knowledge', 'book-open', 'knowledge', 400, 'Knowledge Base', '4/1/0', ['/chat']],
  ['/analytics', 'bar-chart-3', 'main-app', 230, 'Token Analytics', '2/1/0', ['/dashboard', '/reports/total']],
  ['/lab', 'flask-conical', 'main-app', 240, 'Orva Lab', '3/0/0', ['/settings']],
  ['/settings', 'settings', 'settings', 500, 'Settings', '6/0/0', ['/settings/providers', '/my-api-keys', '/profile']],
  ['/settings/providers', 'plug', 'settings', 510, 'Providers', '3/0/0', ['/settings', '/my-api-keys']],
  ['/settings/providers/:slug', 'plug-zap', 'settings', 520, 'Provider detail page', '3/0/0', ['/settings/providers', '/my-api-keys']],
  ['/my-api-keys', 'key', 'settings', 530, 'My API Keys', '3/1/0', ['/settings/providers']],
  ['/green-ai', 'leaf', 'main-app', 250, 'Green AI', '2/0/0', ['/analytics', '/reports/klima']],
  ['/reports', 'file-bar-chart', 'reports', 600, 'Reports', '2/0/0', ['/analytics', '/dashboard']],
  ['/reports/klima', 'leaf', 'reports', 610, 'Climate report', '1/0/0', ['/green-ai', '/reports']],
  ['/reports/total', 'file-text', 'reports', 620, 'Total report', '2/0/0', ['/analytics', '/reports']],
  ['/reports/models', 'cpu', 'reports', 630, 'Models report', '2/0/0', ['/analytics', '/reports']],
  ['/reports/trelm', 'gauge', 'reports', 640, 'TRELM report', '2/0/0', ['/analytics', '/lab']],
  ['/reports/compliance', 'shield-check', 'reports', 650, 'Compliance report', '2/0/0', ['/logs/audit', '/reports']],
  ['/logs', 'list-tree', 'logs', 700, 'Logs', '1/0/0', ['/logs/requests', '/logs/audit', '/logs/recall']],
  ['/logs/requests', 'list', 'logs', 710, 'Request log', '2/0/0', ['/logs', '/analytics']],
  ['/logs/audit', 'shield', 'logs', 720, 'Audit log', '1/0/0', ['/logs', '/profile']],
  ['/logs/recall', 'brain', 'logs', 730, 'Recall log', '1/0/0', ['/logs', '/lab']],
  ['/help', 'help-circle', 'support', 800, 'Help', '4/0/1', ['/help/demo']],
  ['/help/demo', 'message-square', 'support', 810, 'Demo messages', '2/0/0', ['/chat', '/help']],
  ['/quickchat', 'zap', 'main-app', 260, 'QuickChat', '3/0/3', ['/chat']],
];

// The application's routes (the frame's route table), which a related link may also name.
const ROUTE_PATHS = [
  '/onboarding', '/welcome', '/quickchat', '/chat', '/dashboard', '/lab', '/analytics', '/savings', '/settings',
  '/settings/providers', '/settings/providers/:slug', '/my-api-keys', '/profile', '/credit-balance', '/green-ai',
  '/knowledge', '/reports', '/reports/klima', '/reports/total', '/reports/models', '/reports/trelm',
  '/reports/compliance', '/logs', '/logs/requests', '/logs/audit', '/logs/recall', '/help', '/help/demo',
];

const counts = (b: PageHelpBlock) => `${b.sections.length}/${b.tips?.length ?? 0}/${b.shortcuts?.length ?? 0}`;

describe('PAGE_HELP', () => {
  it('holds the 27 pages in table order with their icons, groups, orders, English titles and related routes', () => {
    expect(PAGE_HELP.map((e) => [e.route, e.icon, e.manualGroup, e.manualOrder, e.en.title])).toEqual(
      EXPECTED.map(([route, icon, group, order, title]) => [route, icon, group, order, title]),
    );
    expect(PAGE_HELP.map((e) => e.en.related ?? [])).toEqual(EXPECTED.map((r) => r[6]));
  });

  it('has the counts of sections, tips and shortcuts and the same related routes in both languages', () => {
    for (const [i, entry] of PAGE_HELP.entries()) {
      const want = EXPECTED[i]![5];
      expect([entry.route, counts(entry.en)]).toEqual([entry.route, want]);
      expect([entry.route, counts(entry.nb)]).toEqual([entry.route, want]);
      expect(entry.nb.related).toEqual(entry.en.related);
    }
  });

  it('names only pages that have an entry or a route', () => {
    const known = new Set([...PAGE_HELP.map((e) => e.route), ...ROUTE_PATHS]);
    const unknown = PAGE_HELP.flatMap((e) => (e.en.related ?? []).filter((r) => !known.has(r)).map((r) => `${e.route} → ${r}`));
    expect(unknown).toEqual([]);
  });

  it('places every entry inside its group’s hundred, each at its own place', () => {
    const outside = PAGE_HELP.filter((e) => Math.floor(e.manualOrder / 100) !== MANUAL_GROUPS.indexOf(e.manualGroup) + 1);
    expect(outside.map((e) => e.route)).toEqual([]);
    expect(new Set(PAGE_HELP.map((e) => e.manualOrder)).size).toBe(PAGE_HELP.length);
  });

  it('gives the three shortcut lists their keys, with a description in each language', () => {
    const lists = PAGE_HELP.filter((e) => e.en.shortcuts).map((e) => [e.route, e.en.shortcuts!.map((s) => s.keys)]);
    expect(lists).toEqual([
      ['/chat', ['Ctrl+N', 'Enter', 'Shift+Enter', 'Esc', 'Alt+L', 'F1']],
      ['/help', ['F1']],
      ['/quickchat', ['Alt+L', 'Enter', 'Esc']],
    ]);
    for (const e of PAGE_HELP) {
      expect(e.nb.shortcuts?.map((s) => s.keys)).toEqual(e.en.shortcuts?.map((s) => s.keys));
      for (const s of [...(e.en.shortcuts ?? []), ...(e.nb.shortcuts ?? [])]) expect(s.description.trim()).not.toBe('');
    }
  });

  it('has Norwegian titles, keeping the four product names as they are', () => {
    const nb = new Map(PAGE_HELP.map((e) => [e.route, e.nb.title]));
    expect([nb.get('/onboarding'), nb.get('/welcome'), nb.get('/chat')]).toEqual([
      'Innlogging og førstegangsbruk',
      'Velkommen-veiviser',
      'Chat — hovedarbeidsflaten',
    ]);
    expect(['/dashboard', '/analytics', '/green-ai', '/quickchat'].map((r) => nb.get(r))).toEqual([
      'Dashboard',
      'Token Analytics',
      'Green AI',
      'QuickChat',
    ]);
  });

  it('has written texts in both languages: a one-paragraph intro and non-empty sections and tips, translated', () => {
    const faults: string[] = [];
    for (const e of PAGE_HELP) {
      for (const lang of ['en', 'nb'] as const) {
        const b = e[lang];
        const texts = [b.title, b.intro, ...b.sections.flatMap((s) => [s.heading, s.body]), ...(b.tips ?? [])];
        if (texts.some((t) => t.trim() === '')) faults.push(`${lang} ${e.route}: empty text`);
        if (b.intro.includes('\n')) faults.push(`${lang} ${e.route}: intro of several paragraphs`);
        if ([b.title, b.intro, ...(b.tips ?? [])].some((t) => t.includes('\n'))) faults.push(`${lang} ${e.route}: line break`);
      }
      const same = e.en.sections.filter((s, i) => s.body === e.nb.sections[i]?.body || s.heading === e.nb.sections[i]?.heading);
      if (e.en.intro === e.nb.intro || same.length > 0) faults.push(`${e.route}: untranslated text`);
    }
    expect(faults).toEqual([]);
  });
});
