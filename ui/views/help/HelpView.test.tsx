// @vitest-environment happy-dom
// The help centre on a seeded database through the real host (the headless
// harness): loading, the debounced search and its stale answers, the chips,
// the collapsible items, failures, the language, fragment scrolling.
import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { setTransport } from '../../lib/host/channel';
import { HELP_ARTICLES, HELP_FAQS } from '../../lib/helpContent';
import { openDatabase } from '../../lib/startup/openDatabase';
import { useSettingsStore } from '../../store/settingsStore';
import { interceptTransport, startTestHost, type TestHost } from '../../test/testHost';
import { renderAt, resetSettings } from '../../test/view';
import { HelpView, SEARCH_DELAY_MS } from './HelpView';

interface Select {
  query: string;
  values: unknown[];
}

let host: TestHost;
const selects: Select[] = [];
/** Runs before each select reaches the host: may hold it back or fail it. */
let beforeSelect: (s: Select) => void | Promise<void> = () => undefined;

beforeAll(async () => {
  host = await startTestHost();
  setTransport(
    interceptTransport(host, async (cmd, args) => {
      if (cmd !== 'plugin:sql|select') return;
      const s = { query: String(args.query), values: args.values as unknown[] };
      selects.push(s);
      await beforeSelect(s);
    }),
  );
  await openDatabase();
});
afterAll(async () => {
  setTransport(null);
  await host.stop();
});
beforeEach(() => {
  resetSettings();
  selects.length = 0;
  beforeSelect = () => undefined;
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const searches = () => selects.filter((s) => s.query.includes('LIKE'));
const asciiLower = (s: string) => s.replace(/[A-Z]/g, (c) => c.toLowerCase());
const contains = (text: string, query: string) => asciiLower(text).includes(asciiLower(query));

/** The English titles of the seeded articles that pass `test`, in sort order. */
const articleTitles = (test: (a: (typeof HELP_ARTICLES)[number]) => boolean) =>
  HELP_ARTICLES.filter(test).map((a) => a.en.title);
const matchingQuestions = (query: string) =>
  HELP_FAQS.filter((q) => contains(q.en.question, query) || contains(q.en.answer, query)).map((q) => q.en.question);

/** The shown articles' and questions' titles, each list in page order. */
function shown() {
  const faq = screen.queryByRole('region', { name: /^(Frequently Asked Questions|Vanlige spørsmål)$/ });
  const titlesIn = (el: HTMLElement) => within(el).queryAllByRole('button').map((b) => b.textContent);
  const groups = screen.queryAllByRole('region').filter((r) => r !== faq && r.id !== 'shortcuts');
  return {
    groups: groups.map((g) => g.getAttribute('aria-label')),
    articles: groups.flatMap(titlesIn),
    questions: faq ? titlesIn(faq) : [],
  };
}

async function renderLoaded(path = '/help') {
  const view = renderAt(path, <HelpView version="9.8.7" />);
  await screen.findByRole('heading', { name: 'User Manual' });
  return view;
}

/**
 * The search box's text set as typing does, for fake timers: Testing
 * Library's asynchronous helpers (user-event's included) wait on real ones.
 */
const typeText = (text: string) => fireEvent.change(screen.getByRole('searchbox'), { target: { value: text } });
const useFakeTimers = () => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });

async function advance(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

// Each test types through user-event into a view that reads the real database
// through the harness: seconds alone, several times that beside a full run.
const TYPED = { timeout: 30_000 };

describe('the page', TYPED, () => {
  it('shows the loading text, then the version, the groups, the questions, the shortcuts and the notice', async () => {
    renderAt('/help', <HelpView version="9.8.7" />);
    expect(screen.getByRole('status')).toHaveTextContent('Loading help content...');
    await screen.findByRole('heading', { name: 'User Manual' });
    expect(screen.getByText('Orva Vendrel v9.8.7')).toBeInTheDocument();
    const { groups, articles, questions } = shown();
    expect(groups).toEqual([
      'Getting Started', 'Chat', 'Models', 'Savings', 'Knowledge Base', 'Orva Lab', 'Analytics', 'Settings',
      'Profile', 'QuickChat', 'Troubleshooting',
    ]);
    expect(articles).toEqual(articleTitles(() => true));
    expect(questions).toEqual(HELP_FAQS.map((q) => q.en.question));
    const chips = screen.getAllByRole('button').filter((b) => b.hasAttribute('aria-pressed'));
    expect(chips.map((b) => b.textContent)).toEqual(['All', ...groups]);
    expect(screen.getByRole('button', { name: 'All' })).toHaveAttribute('aria-pressed', 'true');

    const box = screen.getByRole('region', { name: 'Keyboard Shortcuts' });
    expect(box.id).toBe('shortcuts');
    expect(within(box).getAllByRole('term').map((k) => k.textContent)).toEqual(['Ctrl+N', 'Ctrl+1..6', 'Alt+L', 'Enter', 'Shift+Enter', 'Esc']);
    expect(within(box).getAllByRole('definition')[1]).toHaveTextContent(
      'Ctrl+1..6 — Jump to Chat / Lab / Knowledge / Analytics / Savings / Credits',
    );
    expect(screen.getByText(/Orva Vendrel, TRELM and QRN are trademarks of OrvaCo\.$/)).toBeInTheDocument();
  });

  it('opens and closes each article and question on its own, the body with its line breaks', async () => {
    const user = userEvent.setup();
    await renderLoaded();
    const first = screen.getByRole('button', { name: 'What is Orva Vendrel?' });
    const second = screen.getByRole('button', { name: 'Signing in for the first time' });
    expect(first.querySelector('.lucide-chevron-right')).not.toBeNull();
    await user.click(first);
    await user.click(second);
    expect(first).toHaveAttribute('aria-expanded', 'true');
    expect(first.querySelector('.lucide-chevron-down')).not.toBeNull();
    const body = first.nextElementSibling as HTMLElement;
    expect(body.textContent).toBe(HELP_ARTICLES[0]!.en.body);
    expect(body).toHaveClass('whitespace-pre-wrap');
    await user.click(first);
    expect(first).toHaveAttribute('aria-expanded', 'false');
    expect(second).toHaveAttribute('aria-expanded', 'true');

    const question = screen.getByRole('button', { name: HELP_FAQS[2]!.en.question });
    await user.click(question);
    expect(question.nextElementSibling).toHaveTextContent(HELP_FAQS[2]!.en.answer);
  });

  it('reloads in the other language and clears the category', async () => {
    const user = userEvent.setup();
    await renderLoaded();
    await user.click(screen.getByRole('button', { name: 'Troubleshooting' }));
    act(() => useSettingsStore.getState().setLanguage('nb'));
    await screen.findByRole('heading', { name: 'Brukerhåndbok' });
    expect(screen.getByRole('button', { name: 'Alle' })).toHaveAttribute('aria-pressed', 'true');
    expect(shown().articles).toEqual(HELP_ARTICLES.map((a) => a.nb.title));
    expect(shown().groups[0]).toBe('Kom i gang');
  });
});

describe('searching', TYPED, () => {
  it('sends nothing for a query typed and deleted within 300 ms, and searches 300 ms after the last change', async () => {
    await renderLoaded();
    expect(screen.getByRole('searchbox', { name: 'Search articles and FAQ...' })).toBeInTheDocument();
    useFakeTimers();
    typeText('q');
    await advance(SEARCH_DELAY_MS - 100);
    typeText('qu');
    await advance(SEARCH_DELAY_MS - 100);
    typeText('');
    await advance(SEARCH_DELAY_MS * 3);
    expect(searches()).toEqual([]);

    typeText('  quick ');
    await advance(SEARCH_DELAY_MS - 1);
    expect(searches()).toEqual([]);
    await advance(1);
    expect(searches().map((s) => s.values)).toEqual([
      ['en', '%quick%', '%quick%'],
      ['en', '%quick%', '%quick%'],
    ]);
    vi.useRealTimers();
    await waitFor(() => expect(shown().articles).toEqual(articleTitles((a) => contains(a.en.title, 'quick') || contains(a.en.body, 'quick'))));
    expect(shown().questions).toEqual(matchingQuestions('quick'));
    expect(screen.queryByRole('button', { name: 'All' })).toBeNull();
  });

  it('drops the answer of a superseded search', async () => {
    let release!: () => void;
    const held = new Promise<void>((r) => (release = r));
    beforeSelect = (s) => (s.values.includes('%TRELM%') ? held : undefined);
    await renderLoaded();
    useFakeTimers();
    typeText('TRELM');
    await advance(SEARCH_DELAY_MS);
    expect(searches()).toHaveLength(2);
    typeText('Alt+L');
    await advance(SEARCH_DELAY_MS);
    expect(searches()).toHaveLength(4);
    vi.useRealTimers();
    const altL = articleTitles((a) => contains(a.en.title, 'Alt+L') || contains(a.en.body, 'Alt+L'));
    const trelm = articleTitles((a) => contains(a.en.title, 'TRELM') || contains(a.en.body, 'TRELM'));
    expect(trelm).not.toEqual(altL);
    await waitFor(() => expect(shown().articles).toEqual(altL));
    release();
    // The held answer comes in after the newer one and changes nothing.
    await act(() => new Promise((r) => setTimeout(r, 200)));
    expect(shown().articles).toEqual(altL);
  });

  it('keeps the chosen category during a search, never filters questions, and reloads at once when cleared', async () => {
    const user = userEvent.setup();
    await renderLoaded();
    await user.click(screen.getByRole('button', { name: 'Troubleshooting' }));
    expect(shown().groups).toEqual(['Troubleshooting']);
    await user.type(screen.getByRole('searchbox'), 'proxy');
    expect(screen.queryByRole('button', { name: 'Troubleshooting' })).toBeNull();
    const inCategory = articleTitles((a) => a.category === 'troubleshooting' && (contains(a.en.title, 'proxy') || contains(a.en.body, 'proxy')));
    const anywhere = articleTitles((a) => contains(a.en.title, 'proxy') || contains(a.en.body, 'proxy'));
    expect(inCategory.length).toBeGreaterThan(0);
    expect(anywhere.length).toBeGreaterThan(inCategory.length);
    await waitFor(() => expect(shown().articles).toEqual(inCategory));
    expect(shown().questions).toEqual(matchingQuestions('proxy'));
    expect(shown().questions.length).toBeGreaterThan(0);

    selects.length = 0;
    useFakeTimers();
    typeText('   ');
    // The reload goes out at once, without the delay.
    await act(async () => undefined);
    expect(selects.map((s) => s.values)).toEqual([['en'], ['en']]);
    vi.useRealTimers();
    await waitFor(() => expect(shown().articles).toEqual(articleTitles((a) => a.category === 'troubleshooting')));
    expect(screen.getByRole('button', { name: 'Troubleshooting' })).toHaveAttribute('aria-pressed', 'true');
    expect(shown().articles).toEqual(articleTitles((a) => a.category === 'troubleshooting'));
    expect(shown().questions).toHaveLength(HELP_FAQS.length);
  });

  it('says so when nothing matches, and treats "%" and "_" as wildcards', async () => {
    const user = userEvent.setup();
    await renderLoaded();
    const box = screen.getByRole('searchbox');
    await user.type(box, 'zqxj');
    expect(await screen.findByText('No results found')).toBeInTheDocument();
    expect(screen.queryByRole('region', { name: 'Frequently Asked Questions' })).toBeNull();
    expect(screen.getByRole('region', { name: 'Keyboard Shortcuts' })).toBeInTheDocument();
    await user.clear(box);
    await user.type(box, 'Quick_Commands%');
    await waitFor(() => expect(shown().articles).toEqual(['Quick Commands']));
    expect(screen.queryByText('No results found')).toBeNull();
  });
});

describe('failures', TYPED, () => {
  it('logs a failed load and shows the page with empty lists', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    beforeSelect = (s) => {
      if (s.query.includes('help_faq')) throw 'no such table: help_faq';
    };
    await renderLoaded();
    expect(error).toHaveBeenCalledWith('[HelpView] Failed to load help content:', 'no such table: help_faq');
    expect(shown()).toEqual({ groups: [], articles: [], questions: [] });
    expect(screen.getByRole('searchbox')).toBeEnabled();
    expect(screen.getByRole('region', { name: 'Keyboard Shortcuts' })).toBeInTheDocument();
  });

  it('logs a failed search and keeps the page usable; a failing reload on clearing is ignored', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const user = userEvent.setup();
    await renderLoaded();
    beforeSelect = (s) => {
      if (s.query.includes('LIKE')) throw 'database is locked';
    };
    const box = screen.getByRole('searchbox');
    await user.type(box, 'quick');
    await waitFor(() => expect(error).toHaveBeenCalledWith('[HelpView] Search failed:', 'database is locked'));
    expect(shown().articles).toHaveLength(HELP_ARTICLES.length);

    beforeSelect = () => {
      throw 'database is locked';
    };
    error.mockClear();
    await user.clear(box);
    await act(() => new Promise((r) => setTimeout(r, 100)));
    expect(error).not.toHaveBeenCalled();
    expect(shown().articles).toHaveLength(HELP_ARTICLES.length);
    expect(screen.getByRole('button', { name: 'All' })).toBeInTheDocument();
  });
});

describe('the fragment', () => {
  it.each([
    ['/help#shortcuts', true],
    ['/help#short%63uts', true],
    ['/help#nothing-here', false],
    ['/help#%E0%A4%A', false],
    ['/help#shortcuts"],body,a[id="', false],
  ])('%s scrolls to the shortcuts box: %s', async (path, scrolls) => {
    const scroll = vi.spyOn(HTMLElement.prototype, 'scrollIntoView').mockImplementation(() => undefined);
    await renderLoaded(path);
    await act(() => new Promise((r) => requestAnimationFrame(() => r(undefined))));
    await act(() => new Promise((r) => setTimeout(r, 50)));
    if (scrolls) {
      expect(scroll).toHaveBeenCalledTimes(1);
      expect(scroll.mock.contexts[0]).toBe(document.getElementById('shortcuts'));
      expect(scroll).toHaveBeenCalledWith({ behavior: 'smooth', block: 'start' });
    } else {
      expect(scroll).not.toHaveBeenCalled();
    }
  });

  it('scrolls again after a change of language', async () => {
    const scroll = vi.spyOn(HTMLElement.prototype, 'scrollIntoView').mockImplementation(() => undefined);
    await renderLoaded('/help#shortcuts');
    await waitFor(() => expect(scroll).toHaveBeenCalledTimes(1));
    act(() => useSettingsStore.getState().setLanguage('nb'));
    await screen.findByRole('heading', { name: 'Brukerhåndbok' });
    await waitFor(() => expect(scroll).toHaveBeenCalledTimes(2));
  });
});
