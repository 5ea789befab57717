// The user manual: the page-help table laid out as one Markdown document per
// language, chapters in `MANUAL_GROUPS` order and pages by `manualOrder`.
// Written at build time by ui/tools/build-manual.mjs, which loads this module
// with the TypeScript compiler alone: it may import only modules of this
// folder, and those only types or each other.
import { splitHelpBody } from './body';
import { pageHelpForRoute, pickLanguageBlock } from './match';
import { MANUAL_GROUPS, PAGE_HELP } from './table';
import type { ManualGroup, PageHelpBlock, PageHelpEntry } from './types';

export type ManualLanguage = 'en' | 'nb';

export const MANUAL_LANGUAGES: readonly ManualLanguage[] = ['en', 'nb'];

interface ManualTexts {
  readonly title: string;
  readonly version: string;
  readonly contents: string;
  readonly tips: string;
  readonly shortcuts: string;
  readonly keys: string;
  readonly action: string;
  readonly related: string;
  readonly chapters: Readonly<Record<ManualGroup, string>>;
}

const TEXTS: Readonly<Record<ManualLanguage, ManualTexts>> = {
  en: {
    title: 'Orva Vendrel — User Manual',
    version: 'Version',
    contents: 'Contents',
    tips: 'Tips',
    shortcuts: 'Shortcuts',
    keys: 'Keys',
    action: 'What it does',
    related: 'See also',
    chapters: {
      'getting-started': 'Getting started',
      'main-app': 'Using the app',
      economy: 'Balance and credits',
      knowledge: 'Knowledge',
      settings: 'Settings and keys',
      reports: 'Reports',
      logs: 'Logs',
      support: 'Help and demo prompts',
    },
  },
  nb: {
    title: 'Orva Vendrel – brukerhåndbok',
    version: 'Versjon',
    contents: 'Innhold',
    tips: 'Tips',
    shortcuts: 'Hurtigtaster',
    keys: 'Taster',
    action: 'Funksjon',
    related: 'Se også',
    chapters: {
      'getting-started': 'Kom i gang',
      'main-app': 'Bruke appen',
      economy: 'Saldo og kreditter',
      knowledge: 'Kunnskap',
      settings: 'Innstillinger og nøkler',
      reports: 'Rapporter',
      logs: 'Logger',
      support: 'Hjelp og demomeldinger',
    },
  },
};

export interface ManualChapter {
  readonly group: ManualGroup;
  readonly pages: readonly PageHelpEntry[];
}

/** The chapters in group order, each with its pages by `manualOrder`; groups without pages are left out. */
export function manualChapters(entries: readonly PageHelpEntry[] = PAGE_HELP): ManualChapter[] {
  return MANUAL_GROUPS.map((group) => ({
    group,
    pages: entries.filter((e) => e.manualGroup === group).sort((a, b) => a.manualOrder - b.manualOrder),
  })).filter((c) => c.pages.length > 0);
}

const chapterAnchor = (group: ManualGroup): string => `chapter-${group}`;

/** "page-" and the route's segments joined by "-", parameters without their ":". */
const pageAnchor = (route: string): string =>
  'page-' + route.split('/').filter((s) => s !== '').map((s) => s.replace(/^:/, '')).join('-');

/** Inline text with Markdown's markup characters escaped, so the manual shows it as written. */
function inline(text: string): string {
  return text.replace(/[\\`*_[\]<>|]/g, (c) => '\\' + c);
}

/** One text line at the start of a Markdown line: also keeps a leading "#", "-", "+", ">" or "1." literal. */
function lineStart(text: string): string {
  return inline(text.trimStart()).replace(/^(\d+)\. /, '$1\\. ').replace(/^([#+-]) /, '\\$1 ');
}

/** A help body as Markdown: paragraphs keep their line breaks, blank lines separate paragraphs, items become a list. */
function bodyMarkdown(body: string): string[] {
  const out: string[] = [];
  for (const block of splitHelpBody(body)) {
    if (block.kind === 'list') {
      out.push(block.items.map((item) => '- ' + lineStart(item)).join('\n'));
      continue;
    }
    let paragraph: string[] = [];
    const flush = () => {
      if (paragraph.length > 0) out.push(paragraph.join('  \n'));
      paragraph = [];
    };
    for (const line of block.lines) {
      if (line.trim() === '') flush();
      else paragraph.push(lineStart(line));
    }
    flush();
  }
  return out;
}

function pageMarkdown(entry: PageHelpEntry, block: PageHelpBlock, language: ManualLanguage, entries: readonly PageHelpEntry[]): string[] {
  const t = TEXTS[language];
  const out = [`<a id="${pageAnchor(entry.route)}"></a>`, `### ${inline(block.title)}`, lineStart(block.intro)];
  for (const section of block.sections) {
    out.push(`#### ${inline(section.heading)}`, ...bodyMarkdown(section.body));
  }
  if (block.tips?.length) {
    out.push(`#### ${t.tips}`, block.tips.map((tip) => '- ' + lineStart(tip)).join('\n'));
  }
  if (block.shortcuts?.length) {
    const rows = block.shortcuts.map((s) => `| \`${s.keys}\` | ${inline(s.description)} |`);
    out.push(`#### ${t.shortcuts}`, [`| ${t.keys} | ${t.action} |`, '| --- | --- |', ...rows].join('\n'));
  }
  if (block.related?.length) {
    const links = block.related.map((route) => {
      const target = pageHelpForRoute(route, entries);
      return target
        ? `- [${inline(pickLanguageBlock(target, language).title)}](#${pageAnchor(route)})`
        : `- ${inline(route)}`;
    });
    out.push(`#### ${t.related}`, links.join('\n'));
  }
  return out;
}

/**
 * The manual in `language` as Markdown: the title, the version when given, a
 * table of contents, then every chapter with its pages, each page with its
 * title, intro, sections, tips, shortcuts and related pages. A related route
 * with an entry of its own links to that page under its title; any other is
 * shown as its path.
 */
export function renderManual(
  language: ManualLanguage,
  options: { readonly version?: string; readonly entries?: readonly PageHelpEntry[] } = {},
): string {
  const entries = options.entries ?? PAGE_HELP;
  const t = TEXTS[language];
  const chapters = manualChapters(entries);
  const out = [`# ${t.title}`];
  if (options.version) out.push(`${t.version} ${inline(options.version)}`);

  const contents = chapters.map((chapter, i) => {
    const pages = chapter.pages.map(
      (e) => `   - [${inline(pickLanguageBlock(e, language).title)}](#${pageAnchor(e.route)})`,
    );
    return [`${i + 1}. [${t.chapters[chapter.group]}](#${chapterAnchor(chapter.group)})`, ...pages].join('\n');
  });
  out.push(`## ${t.contents}`, contents.join('\n'));

  chapters.forEach((chapter, i) => {
    out.push(`<a id="${chapterAnchor(chapter.group)}"></a>`, `## ${i + 1}. ${t.chapters[chapter.group]}`);
    for (const entry of chapter.pages) out.push(...pageMarkdown(entry, pickLanguageBlock(entry, language), language, entries));
  });
  return out.join('\n\n') + '\n';
}
