// The help centre ("/help"): the seeded articles grouped by category and the
// frequently asked questions of the interface language, both searchable, and
// the keyboard shortcuts. Its lists, search, category and open items are its
// own state, dropped when the page is left.
//
// Search: 300 ms after the last change of the trimmed text, both searches
// run; an answer to any earlier text is dropped. Emptying the text reloads
// the full lists at once, ignoring failures of that reload. The category
// filter applies to search results too; questions are never filtered.
import { ChevronDown, ChevronRight, CircleHelp, Keyboard, Search } from 'lucide-react';
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { useLocation } from 'react-router-dom';
import { useTranslation, type TranslationKey } from '../../i18n/useTranslation';
import {
  getHelpArticles,
  getHelpCategories,
  getHelpFaqs,
  searchHelpArticles,
  searchHelpFaqs,
  type HelpArticle,
  type HelpFaqEntry,
} from '../../lib/helpService';
import { FilterChip } from './FilterChip';
import { helpCategoryIcon } from './helpIcons';

export const SEARCH_DELAY_MS = 300;

const MUTED = 'text-orva-light-muted dark:text-orva-dark-muted';
const BORDER = 'border-orva-light-border dark:border-orva-dark-border';

const SHORTCUT_ROWS: readonly { keys: string; labelKey: TranslationKey }[] = [
  { keys: 'Ctrl+N', labelKey: 'help.shortcutCtrlN' },
  { keys: 'Ctrl+1..6', labelKey: 'help.shortcutCtrlNav' },
  { keys: 'Alt+L', labelKey: 'help.shortcutAltL' },
  { keys: 'Enter', labelKey: 'help.shortcutEnter' },
  { keys: 'Shift+Enter', labelKey: 'help.shortcutShiftEnter' },
  { keys: 'Esc', labelKey: 'help.shortcutEsc' },
];

interface HelpLists {
  articles: HelpArticle[];
  faqs: HelpFaqEntry[];
}

const NO_LISTS: HelpLists = { articles: [], faqs: [] };

/** The element id a location fragment names, or null when it names none or does not decode. */
export function fragmentTarget(hash: string): string | null {
  const fragment = hash.startsWith('#') ? hash.slice(1) : hash;
  if (fragment === '') return null;
  try {
    return decodeURIComponent(fragment);
  } catch {
    return null;
  }
}

/** The articles' categories in the order they first occur. */
function groupByCategory(articles: readonly HelpArticle[]): { category: string; articles: HelpArticle[] }[] {
  const groups = new Map<string, HelpArticle[]>();
  for (const a of articles) {
    const group = groups.get(a.category);
    if (group) group.push(a);
    else groups.set(a.category, [a]);
  }
  return [...groups].map(([category, items]) => ({ category, articles: items }));
}

function toggled(set: ReadonlySet<string>, id: string): Set<string> {
  const next = new Set(set);
  if (!next.delete(id)) next.add(id);
  return next;
}

export function HelpView({ version }: { version: string }) {
  const { t, language } = useTranslation();
  const { hash } = useLocation();
  const [loading, setLoading] = useState(true);
  const [all, setAll] = useState<HelpLists>(NO_LISTS);
  const [categories, setCategories] = useState<string[]>([]);
  /** The answer to the latest search, or null while no search has answered since the text last changed to or from empty. */
  const [found, setFound] = useState<HelpLists | null>(null);
  const [query, setQuery] = useState('');
  const [category, setCategory] = useState<string | null>(null);
  const [openArticles, setOpenArticles] = useState<ReadonlySet<string>>(() => new Set());
  const [openFaqs, setOpenFaqs] = useState<ReadonlySet<string>>(() => new Set());
  /** Bumped at every change of the search text or language: an answer carrying an older number is stale. */
  const searchGeneration = useRef(0);
  /** Whether a search was sent since the full lists were last loaded, so emptying the text reloads them. */
  const searchSent = useRef(false);
  const trimmed = query.trim();

  useEffect(() => {
    let current = true;
    setLoading(true);
    setCategory(null);
    setFound(null);
    searchGeneration.current++;
    searchSent.current = false;
    Promise.all([getHelpArticles(language), getHelpCategories(language), getHelpFaqs(language)])
      .then(([articles, cats, faqs]) => {
        if (!current) return;
        setAll({ articles, faqs });
        setCategories(cats);
      })
      .catch((e: unknown) => {
        console.error('[HelpView] Failed to load help content:', e);
        if (!current) return;
        setAll(NO_LISTS);
        setCategories([]);
      })
      .finally(() => {
        if (current) setLoading(false);
      });
    return () => {
      current = false;
    };
  }, [language]);

  useEffect(() => {
    const generation = ++searchGeneration.current;
    const isCurrent = () => generation === searchGeneration.current;
    if (trimmed === '') {
      setFound(null);
      if (!searchSent.current) return undefined;
      searchSent.current = false;
      Promise.all([getHelpArticles(language), getHelpFaqs(language)]).then(
        ([articles, faqs]) => {
          if (isCurrent()) setAll({ articles, faqs });
        },
        () => undefined,
      );
      return undefined;
    }
    const timer = setTimeout(() => {
      searchSent.current = true;
      Promise.all([searchHelpArticles(language, trimmed), searchHelpFaqs(language, trimmed)]).then(
        ([articles, faqs]) => {
          if (isCurrent()) setFound({ articles, faqs });
        },
        (e: unknown) => console.error('[HelpView] Search failed:', e),
      );
    }, SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [trimmed, language]);

  useEffect(() => {
    const target = loading ? null : fragmentTarget(hash);
    if (target === null) return undefined;
    // Looked up by id, never through a selector built from the fragment.
    const frame = requestAnimationFrame(() =>
      document.getElementById(target)?.scrollIntoView({ behavior: 'smooth', block: 'start' }),
    );
    return () => cancelAnimationFrame(frame);
  }, [loading, hash, language]);

  if (loading) {
    return (
      <div data-testid="help-view" className="flex h-full items-center justify-center gap-3">
        <span
          aria-hidden
          className="h-5 w-5 animate-spin rounded-full border-2 border-orva-accent border-t-transparent"
        />
        <span role="status" className={`text-sm ${MUTED}`}>
          {t('help.loading')}
        </span>
      </div>
    );
  }

  const searching = trimmed !== '';
  const lists = searching && found ? found : all;
  const articles = category === null ? lists.articles : lists.articles.filter((a) => a.category === category);
  const noResults = searching && found !== null && articles.length === 0 && found.faqs.length === 0;
  const categoryLabel = (c: string) => t(`help.categories.${c}` as TranslationKey);
  const versionLine = t('common.appName') + ' v' + version;

  return (
    <div data-testid="help-view" className="h-full overflow-y-auto">
      <div className="mx-auto flex max-w-4xl flex-col gap-6 px-6 py-8">
        <header>
          <h1 className="text-2xl font-semibold">{t('help.title')}</h1>
          <p className={`mt-1 text-xs ${MUTED}`}>{versionLine}</p>
        </header>

        <div className="relative">
          <Search size={16} aria-hidden className={`pointer-events-none absolute top-1/2 left-3 -translate-y-1/2 ${MUTED}`} />
          <input
            type="search"
            value={query}
            onChange={(e) => setQuery(e.target.value)}
            placeholder={t('help.searchPlaceholder')}
            aria-label={t('help.searchPlaceholder')}
            className={`w-full rounded-lg border bg-orva-light-surface py-2.5 pr-3 pl-9 text-sm outline-none placeholder:text-orva-light-muted focus:border-orva-accent dark:bg-orva-dark-surface dark:placeholder:text-orva-dark-muted ${BORDER}`}
          />
        </div>

        {!searching && categories.length > 0 && (
          <div className="flex flex-wrap gap-2">
            <FilterChip selected={category === null} onClick={() => setCategory(null)}>
              {t('help.allCategories')}
            </FilterChip>
            {categories.map((c) => (
              <FilterChip key={c} selected={category === c} onClick={() => setCategory(c)}>
                {categoryLabel(c)}
              </FilterChip>
            ))}
          </div>
        )}

        {groupByCategory(articles).map((group) => (
          <section key={group.category} aria-label={categoryLabel(group.category)} className="flex flex-col gap-2">
            <h2 className={`text-xs font-semibold tracking-wide uppercase ${MUTED}`}>{categoryLabel(group.category)}</h2>
            {group.articles.map((a) => {
              const Icon = helpCategoryIcon(a.icon);
              return (
                <Collapsible
                  key={a.id}
                  open={openArticles.has(a.id)}
                  onToggle={() => setOpenArticles((s) => toggled(s, a.id))}
                  icon={<Icon size={18} aria-hidden className="shrink-0 text-orva-accent" />}
                  title={a.title}
                  body={a.body}
                />
              );
            })}
          </section>
        ))}

        {noResults && <p className={`py-8 text-center text-sm ${MUTED}`}>{t('help.searchNoResults')}</p>}

        {lists.faqs.length > 0 && (
          <section aria-label={t('help.faqTitle')} className="flex flex-col gap-2">
            <h2 className="text-lg font-semibold">{t('help.faqTitle')}</h2>
            {lists.faqs.map((q) => (
              <Collapsible
                key={q.id}
                open={openFaqs.has(q.id)}
                onToggle={() => setOpenFaqs((s) => toggled(s, q.id))}
                icon={<CircleHelp size={18} aria-hidden className="shrink-0 text-orva-accent" />}
                title={q.question}
                body={q.answer}
              />
            ))}
          </section>
        )}

        <section
          id="shortcuts"
          aria-labelledby="help-shortcuts-title"
          className={`scroll-mt-4 rounded-lg border bg-orva-light-surface p-5 dark:bg-orva-dark-surface ${BORDER}`}
        >
          <h2 id="help-shortcuts-title" className="mb-4 flex items-center gap-2 text-lg font-semibold">
            <Keyboard size={18} aria-hidden className="text-orva-accent" />
            {t('help.shortcutsTitle')}
          </h2>
          <dl className="grid grid-cols-1 gap-x-6 gap-y-2.5 text-sm md:grid-cols-2">
            {SHORTCUT_ROWS.map((row) => (
              <div key={row.keys} className="flex items-baseline gap-3">
                <dt className="w-24 shrink-0">
                  <kbd className={`rounded border bg-orva-light-bg px-1.5 py-0.5 font-mono text-xs dark:bg-orva-dark-bg ${BORDER}`}>
                    {row.keys}
                  </kbd>
                </dt>
                <dd className={MUTED}>{t(row.labelKey)}</dd>
              </div>
            ))}
          </dl>
        </section>

        <footer className={`pb-2 text-center text-[11px] ${MUTED}`}>{t('help.copyright')}</footer>
      </div>
    </div>
  );
}


function Collapsible({ open, onToggle, icon, title, body }: {
  open: boolean;
  onToggle: () => void;
  icon: ReactNode;
  title: string;
  body: string;
}) {
  const Chevron = open ? ChevronDown : ChevronRight;
  return (
    <div className={`rounded-lg border bg-orva-light-surface dark:bg-orva-dark-surface ${BORDER}`}>
      <button
        type="button"
        aria-expanded={open}
        onClick={onToggle}
        className="flex w-full items-center gap-3 px-4 py-3 text-left text-sm font-medium"
      >
        {icon}
        <span className="min-w-0 flex-1">{title}</span>
        <Chevron size={16} aria-hidden className={`shrink-0 ${MUTED}`} />
      </button>
      {open && (
        <p className={`border-t px-4 py-3 text-sm leading-relaxed whitespace-pre-wrap ${BORDER} ${MUTED}`}>{body}</p>
      )}
    </div>
  );
}
