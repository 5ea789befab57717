// The manual built from the page-help table, and the build step that writes it.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { renderManual } from './manual';
import { PAGE_HELP } from './table';

const headings = (md: string, level: number) =>
  md.split('\n').filter((l) => l.startsWith('#'.repeat(level) + ' ')).map((l) => l.slice(level + 1));

describe('renderManual', () => {
  it.each([
    ['en', ['Getting started', 'Using the app', 'Balance and credits', 'Knowledge', 'Settings and keys', 'Reports', 'Logs', 'Help and demo prompts']],
    ['nb', ['Kom i gang', 'Bruke appen', 'Saldo og kreditter', 'Kunnskap', 'Innstillinger og nøkler', 'Rapporter', 'Logger', 'Hjelp og demomeldinger']],
  ] as const)('lays out 8 chapters in group order with the 27 pages by manual order (%s)', (lang, chapters) => {
    const md = renderManual(lang);
    expect(headings(md, 2).slice(1)).toEqual(chapters.map((c, i) => `${i + 1}. ${c}`));
    const byOrder = [...PAGE_HELP].sort((a, b) => a.manualOrder - b.manualOrder);
    expect(headings(md, 3)).toEqual(byOrder.map((e) => e[lang].title));
  });

  it('gives each page its intro, sections, tips, shortcuts and related pages', () => {
    const md = renderManual('nb');
    const chat = md.slice(md.indexOf('<a id="page-chat">'), md.indexOf('<a id="page-dashboard">'));
    const entry = PAGE_HELP.find((e) => e.route === '/chat')!.nb;
    expect(chat).toContain(entry.intro);
    expect(headings(chat, 4)).toEqual([...entry.sections.map((s) => s.heading), 'Hurtigtaster', 'Se også']);
    expect(chat).toContain('| `Shift+Enter` | Ny linje uten å sende |');
    expect(chat).toContain('- [Kunnskapsbase](#page-knowledge)');
    expect(md).toContain('<a id="page-knowledge"></a>');

    const balance = md.slice(md.indexOf('<a id="page-credit-balance">'));
    expect(headings(balance, 4)).toContain('Tips');
    expect(balance).toContain('- Saldoen i tittellinjen er alltid synlig');
  });

  it('keeps the texts literal: items as a list, markup characters escaped, a related route without a page as its path', () => {
    const entry = {
      ...PAGE_HELP[0]!,
      route: '/x',
      en: {
        ...PAGE_HELP[0]!.en,
        title: 'X',
        intro: 'Use *stars* and C:\\Reports\\ here.',
        sections: [{ heading: 'H', body: 'Line one\nLine two\n  • item_one\n1. not a list' }],
        tips: undefined,
        related: ['/nowhere', '/x'],
      },
    };
    const md = renderManual('en', { entries: [entry] });
    expect(md).toContain('Use \\*stars\\* and C:\\\\Reports\\\\ here.');
    expect(md).toContain('Line one  \nLine two\n\n- item\\_one\n\n1\\. not a list');
    expect(md).toContain('- /nowhere\n- [X](#page-x)');
    expect(headings(md, 2)).toEqual(['Contents', '1. Getting started']);
  });
});

// A child Node loading the TypeScript compiler: seconds on a busy machine.
describe('the manual build step', { timeout: 60_000 }, () => {
  it('writes both languages with the package version, loading the table with the compiler alone', () => {
    const ui = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
    const out = mkdtempSync(join(tmpdir(), 'ovd-manual-'));
    try {
      const printed = execFileSync(process.execPath, [join(ui, 'tools', 'build-manual.mjs'), '--out', out], { encoding: 'utf8' });
      expect(printed.trim().split('\n')).toEqual([join(out, 'user-manual.en.md'), join(out, 'user-manual.nb.md')]);
      const { version } = JSON.parse(readFileSync(join(ui, 'package.json'), 'utf8')) as { version: string };
      for (const lang of ['en', 'nb'] as const) {
        expect(readFileSync(join(out, `user-manual.${lang}.md`), 'utf8')).toBe(renderManual(lang, { version }));
      }
    } finally {
      rmSync(out, { recursive: true, force: true });
    }
  });
});
