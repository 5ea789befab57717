// @vitest-environment happy-dom
// The knowledge view as a user meets it, on the real host (the headless
// harness) with the stand-in's public pages, a browsers' bookmark file in
// the host's configuration folder, preset dialog answers and a fake browser.
import { act, configure, fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeBrowserEnv, readBrowserLog, Standin } from '../../../tests/e2e/lib/standin.mjs';
import { getDb } from '../../lib/db';
import { setTransport, type Transport } from '../../lib/host/channel';
import { Database } from '../../lib/host/sql';
import { HostHarness } from '../../lib/host/testing/harness';
import { groupDigits } from '../../lib/knowledge/format';
import { loadKnowledgeDocs } from '../../lib/persistence';
import { useKnowledgeStore } from '../../store/knowledgeStore';
import { settingsDefaults, useSettingsStore } from '../../store/settingsStore';
import { captureConsole } from '../../test/consoleLines';
import { insertRows, signIn } from '../../test/rows';
import { renderAt } from '../../test/view';
import { KnowledgeView } from './KnowledgeView';

// Every wait here crosses the real host (and often the stand-in): give it
// room when the whole suite runs at once, beside the default 1 s.
configure({ asyncUtilTimeout: 10_000 });
vi.setConfig({ testTimeout: 30_000 });

let standin: Standin;
let harness: HostHarness;
let configHome: string;
let raw: Database;
const bookmarkCalls: { count: number; failNext: number; gate?: Promise<void> } = { count: 0, failNext: 0 };

const paths = () => ({
  answers: join(configHome, 'dialog-answers.json'),
  browserLog: join(configHome, 'browser.log'),
  chromeBookmarks: join(configHome, 'google-chrome/Default/Bookmarks'),
  file: (name: string) => join(configHome, 'files', name),
});

const BOOKMARKS = {
  roots: {
    bookmark_bar: {
      type: 'folder',
      name: 'Bar',
      children: [
        { type: 'url', name: 'Team handbook', url: 'https://public.example/article' },
        { type: 'folder', name: 'Docs', children: [{ type: 'url', name: 'API guide', url: 'https://other.example/api' }] },
      ],
    },
    other: { type: 'folder', name: 'Other', children: [{ type: 'url', name: 'News', url: 'https://news.example/' }] },
  },
};

beforeAll(async () => {
  standin = await Standin.start();
  configHome = mkdtempSync(join(tmpdir(), 'ovd-knowledge-view-'));
  const p = paths();
  mkdirSync(join(configHome, 'google-chrome/Default'), { recursive: true });
  mkdirSync(join(configHome, 'files'));
  writeFileSync(p.chromeBookmarks, JSON.stringify(BOOKMARKS));
  writeFileSync(p.file('good.md'), 'Good notes');
  writeFileSync(p.file('bad.log'), `${'\0'.repeat(20)}${'x'.repeat(980)}`);
  writeFileSync(p.file('big.txt'), 'a'.repeat(5_242_881));
  harness = await HostHarness.start({
    configHome,
    env: { ...standin.env(['public.example']), OVD_TEST_DIALOG_ANSWERS: p.answers, ...fakeBrowserEnv(p.browserLog, { follow: false }) },
  });
  // Counts the bookmark reads; each waits for `gate`, and `failNext` makes
  // the next ones fail before they reach the host.
  const transport: Transport = {
    async call(cmd, args) {
      if (cmd === 'read_browser_bookmarks') {
        bookmarkCalls.count += 1;
        await bookmarkCalls.gate;
        if (bookmarkCalls.failNext > 0) {
          bookmarkCalls.failNext -= 1;
          throw 'LOCALAPPDATA env var not set';
        }
      }
      return harness.call(cmd, args);
    },
  };
  setTransport(transport);
  await getDb();
  raw = await Database.load('sqlite:ovd.db');
  await signIn(raw, 'alice');
});
afterAll(async () => {
  setTransport(null);
  await harness?.stop();
  await standin?.stop();
  rmSync(configHome, { recursive: true, force: true });
});
beforeEach(async () => {
  await standin.reset();
  await raw.execute('DELETE FROM knowledge_docs');
  useKnowledgeStore.getState().resetForLogout();
  useSettingsStore.setState(settingsDefaults());
  Object.assign(bookmarkCalls, { count: 0, failNext: 0, gate: undefined });
});
afterEach(() => vi.restoreAllMocks());

/** Rows as stored, created a minute apart in the order given (so listed last first). */
async function storeDocuments(docs: { id: string; filename: string; content: string; pinned?: boolean }[]): Promise<void> {
  await insertRows(
    raw,
    'knowledge_docs',
    docs.map((d, i) => ({
      id: d.id,
      filename: d.filename,
      content: d.content,
      pinned: d.pinned ? 1 : 0,
      created_at: new Date(Date.UTC(2026, 2, 1, 10, i)).toISOString(),
      user_id: 'alice',
    })),
  );
}

/** The view once it has loaded its documents. */
async function openView() {
  const view = renderAt('/knowledge', <KnowledgeView />);
  await waitFor(() => expect(screen.queryByTestId('knowledge-loading')).toBeNull());
  return view;
}

const rows = () => screen.queryAllByTestId('knowledge-row');
const row = (name: string) => rows().find((r) => within(r).queryByTestId('knowledge-row-name')?.textContent === name)!;
const n = (value: number) => groupDigits(value);

describe('the list', () => {
  it('shows the empty state without documents, and the totals and rows newest first with them', async () => {
    const empty = await openView();
    expect(screen.getByTestId('knowledge-empty')).toHaveTextContent(
      'No documents yetUpload documents to pin them as shared context in all conversations.',
    );
    expect(screen.queryByTestId('knowledge-totals')).toBeNull();
    empty.unmount();

    await storeDocuments([
      { id: 'a', filename: 'old.md', content: 'x'.repeat(4001), pinned: true },
      { id: 'b', filename: 'mid.txt', content: 'y'.repeat(10) },
      { id: 'c', filename: 'new.csv', content: 'z'.repeat(8), pinned: true },
    ]);
    await openView();
    expect(screen.queryByTestId('knowledge-empty')).toBeNull();
    expect(screen.getByTestId('knowledge-totals')).toHaveTextContent(
      `~${n(1003)} tokens pinned (2)·~${n(1006)} tokens total (3)`,
    );
    expect(rows().map((r) => within(r).getByTestId('knowledge-row-name').textContent)).toEqual(['new.csv', 'mid.txt', 'old.md']);
    const date = new Date(Date.UTC(2026, 2, 1, 10, 0)).toLocaleDateString();
    expect(within(row('old.md')).getByTestId('knowledge-row-meta')).toHaveTextContent(
      `~${n(1001)} tokens · ${n(4001)} chars · ${date}`,
    );

    act(() => useSettingsStore.setState({ language: 'nb' }));
    expect(screen.getByTestId('knowledge-totals')).toHaveTextContent(
      `~${n(1003)} tokens festet (2)·~${n(1006)} tokens totalt (3)`,
    );
  });

  it('tints pinned rows, and the pin toggle flips the row, the totals and the stored value', async () => {
    await storeDocuments([
      { id: 'a', filename: 'pinned.md', content: 'abcd', pinned: true },
      { id: 'b', filename: 'loose.md', content: 'abcdefgh' },
    ]);
    const user = userEvent.setup();
    await openView();
    expect(row('pinned.md')).toHaveAttribute('data-pinned', 'true');
    expect(row('pinned.md').className).toContain('bg-orva-accent/10');
    expect(row('loose.md').className).not.toContain('orva-accent');

    await user.click(within(row('loose.md')).getByRole('button', { name: 'Pin = active context' }));
    expect(row('loose.md')).toHaveAttribute('data-pinned', 'true');
    expect(within(row('loose.md')).getByRole('button', { name: 'Unpin from context' })).toHaveAttribute('aria-pressed', 'true');
    expect(screen.getByTestId('knowledge-totals')).toHaveTextContent('~3 tokens pinned (2)·~3 tokens total (2)');
    await user.click(within(row('pinned.md')).getByRole('button', { name: 'Unpin from context' }));
    await waitFor(async () =>
      expect((await loadKnowledgeDocs()).map((r) => [r.filename, r.pinned])).toEqual([
        ['loose.md', 1],
        ['pinned.md', 0],
      ]),
    );
  });

  it('deletes a document at once, without asking', async () => {
    await storeDocuments([{ id: 'a', filename: 'gone.md', content: 'bye' }]);
    const user = userEvent.setup();
    await openView();
    await user.click(within(row('gone.md')).getByRole('button', { name: 'Delete' }));
    expect(rows()).toEqual([]);
    expect(screen.getByTestId('knowledge-empty')).toBeInTheDocument();
    await waitFor(async () => expect(await loadKnowledgeDocs()).toEqual([]));
  });
});

describe('the preview', () => {
  it('shows the stored text as text in a monospaced block; a click outside closes it', async () => {
    const content = '<b>bold?</b>\n  indented line\n<script>alert(1)</script>';
    await storeDocuments([{ id: 'a', filename: 'notes.md', content }]);
    const user = userEvent.setup();
    await openView();
    await user.click(screen.getByRole('button', { name: 'notes.md' }));
    const dialog = screen.getByRole('dialog', { name: 'notes.md' });
    expect(dialog).toHaveTextContent(`~${n(14)} tokens · ${n(content.length)} chars · saved text the AI sees`);
    const block = within(dialog).getByTestId('knowledge-preview-content');
    expect(block.tagName).toBe('PRE');
    expect(block.textContent).toBe(content);
    expect(block.querySelector('b, script')).toBeNull();
    expect(within(dialog).queryByRole('button', { name: 'Open in browser' })).toBeNull();

    await user.click(screen.getByTestId('knowledge-preview'));
    expect(screen.queryByRole('dialog')).toBeNull();
    await user.click(screen.getByRole('button', { name: 'Preview saved content' }));
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('opens a web page in the browser from its name, its row and its preview', async () => {
    const url = 'https://public.example/article';
    await storeDocuments([{ id: 'a', filename: url, content: 'Fetched text' }]);
    const user = userEvent.setup();
    await openView();
    await user.click(screen.getByRole('button', { name: url }));
    expect(screen.queryByRole('dialog')).toBeNull();
    await user.click(within(row(url)).getByRole('button', { name: 'Open in browser' }));
    await user.click(within(row(url)).getByRole('button', { name: 'Preview saved content' }));
    await user.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Open in browser' }));
    await waitFor(() => expect(readBrowserLog(paths().browserLog).opened).toEqual([url, url, url]));
  });
});

describe('adding an address', () => {
  it('is disabled while the address is blank, and while a fetch runs disables the input and both buttons', async () => {
    await standin.script('GET public.example /article', { pass: true, delay_ms: 600 });
    const user = userEvent.setup();
    await openView();
    const input = screen.getByRole('textbox', { name: 'https://example.com/article' });
    const add = screen.getByRole('button', { name: 'Add URL' });
    const bookmarks = screen.getByRole('button', { name: 'Bookmarks' });
    expect(add).toBeDisabled();
    await user.type(input, '   ');
    expect(add).toBeDisabled();
    await user.clear(input);
    await user.type(input, ' https://public.example/article ');
    expect(add).toBeEnabled();

    await user.click(add);
    expect(input).toBeDisabled();
    expect(bookmarks).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Fetching...' })).toBeDisabled();

    await waitFor(() => expect(rows()).toHaveLength(1));
    expect(input).toBeEnabled();
    expect(input).toHaveValue('');
    expect(screen.getByRole('button', { name: 'Add URL' })).toBeDisabled();
    expect(row('https://public.example/article')).toBeInTheDocument();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it.each([
    { address: 'https://public.example/image.png', message: 'The URL returned non-text content (image, video, binary). Only HTML or text pages can be used as knowledge.' },
    { address: 'https://public.example/to-loopback', message: 'Failed to fetch URL: URL must be a public https address (no localhost, no private IPs)' },
  ])('on Enter, keeps the input after a failure and shows why: $address', async ({ address, message }) => {
    const user = userEvent.setup();
    await openView();
    const input = screen.getByRole('textbox', { name: 'https://example.com/article' });
    await user.type(input, `${address}{Enter}`);
    await waitFor(() => expect(screen.getByRole('alert')).toHaveTextContent(message));
    expect(input).toHaveValue(address);
    expect(input).toBeEnabled();
    expect(rows()).toEqual([]);
  });
});

describe('the bookmark picker', () => {
  const open = (user: ReturnType<typeof userEvent.setup>) => user.click(screen.getByRole('button', { name: 'Bookmarks' }));
  const entries = () => screen.queryAllByTestId('bookmark-entry').map((e) => e.textContent);

  it('reads the bookmarks once, searches title, address and folder, and fills the input with the chosen address', async () => {
    let release!: () => void;
    bookmarkCalls.gate = new Promise((r) => (release = r));
    const user = userEvent.setup();
    await openView();
    await open(user);
    const picker = screen.getByRole('dialog', { name: 'Bookmarks' });
    expect(picker).toHaveTextContent('Loading…');
    release();
    await waitFor(() => expect(entries()).toHaveLength(3));
    expect(entries()[0]).toBe('Team handbookhttps://public.example/articleChrome · Bookmarks bar / Bar');
    expect(within(picker).getByRole('searchbox', { name: 'Search bookmarks…' })).toHaveFocus();

    await user.keyboard('docs');
    expect(entries()).toEqual(['API guidehttps://other.example/apiChrome · Bookmarks bar / Bar / Docs']);
    await user.clear(screen.getByRole('searchbox'));
    await user.keyboard('NEWS.example');
    expect(entries()).toEqual(['Newshttps://news.example/Chrome · Other bookmarks / Other']);
    await user.keyboard('zzz');
    expect(screen.getByTestId('bookmark-status')).toHaveTextContent('No bookmarks match your search.');

    await user.clear(screen.getByRole('searchbox'));
    await user.click(screen.getAllByTestId('bookmark-entry')[1]!);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByRole('textbox', { name: 'https://example.com/article' })).toHaveValue('https://other.example/api');
    expect(rows()).toEqual([]);
    expect(await standin.requests()).toEqual([]);

    await open(user);
    expect(screen.getByRole('searchbox')).toHaveValue('');
    expect(entries()).toHaveLength(3);
    expect(bookmarkCalls.count).toBe(1);
  });

  it('closes on a press outside, on its close button and on Escape', async () => {
    const user = userEvent.setup();
    await openView();
    await open(user);
    await user.click(screen.getByText('Documents here serve as reference context for the AI. Pin a document to include it in every conversation.'));
    expect(screen.queryByRole('dialog')).toBeNull();
    await open(user);
    // A press inside the address row keeps it open.
    fireEvent.mouseDown(screen.getByRole('textbox', { name: 'https://example.com/article' }));
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    await user.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Close' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    await open(user);
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('shows a failed read and tries again at the next opening; an empty list says so', async () => {
    bookmarkCalls.failNext = 1;
    const user = userEvent.setup();
    const view = await openView();
    await open(user);
    await waitFor(() => expect(screen.getByTestId('bookmark-status')).toHaveTextContent('LOCALAPPDATA env var not set'));
    await open(user);
    await open(user);
    await waitFor(() => expect(entries()).toHaveLength(3));
    expect(bookmarkCalls.count).toBe(2);
    view.unmount();

    writeFileSync(paths().chromeBookmarks, JSON.stringify({ roots: {} }));
    try {
      await openView();
      await open(user);
      await waitFor(() => expect(screen.getByTestId('bookmark-status')).toHaveTextContent('No browser bookmarks found.'));
      expect(bookmarkCalls.count).toBe(3);
    } finally {
      writeFileSync(paths().chromeBookmarks, JSON.stringify(BOOKMARKS));
    }
  });
});

describe('uploading', () => {
  const answerOpenDialog = (...answers: (string[] | null)[]) => writeFileSync(paths().answers, JSON.stringify({ open: answers }));

  it('lists each failed file under the count, one a line, in the interface language; a clean upload clears it', async () => {
    captureConsole();
    const user = userEvent.setup();
    await openView();
    answerOpenDialog(['good.md', 'bad.log', 'big.txt'].map(paths().file));
    await user.click(screen.getByRole('button', { name: 'Upload Document' }));
    const message = await screen.findByRole('alert');
    expect(message.textContent).toBe('1 uploaded, 2 failed:\nbad.log: Could not read file\nbig.txt: File is too large (max 5 MB)');
    expect(message.className).toContain('whitespace-pre-line');
    expect(rows()).toHaveLength(1);
    act(() => useSettingsStore.setState({ language: 'nb' }));
    expect(message.textContent).toBe('1 lastet opp, 2 feilet:\nbad.log: Kunne ikke lese filen\nbig.txt: Filen er for stor (maks 5 MB)');

    answerOpenDialog(null);
    await user.click(screen.getByRole('button', { name: 'Last opp dokument' }));
    await waitFor(() => expect(screen.getByRole('button', { name: 'Last opp dokument' })).toBeEnabled());
    expect(screen.getByRole('alert')).toBe(message);

    answerOpenDialog([paths().file('good.md')]);
    await user.click(screen.getByRole('button', { name: 'Last opp dokument' }));
    await waitFor(() => expect(screen.queryByRole('alert')).toBeNull());
    expect(rows()).toHaveLength(2);
  });

  it('lists only the failures when no file succeeded', async () => {
    captureConsole();
    const user = userEvent.setup();
    await openView();
    answerOpenDialog([paths().file('bad.log')]);
    await user.click(screen.getByRole('button', { name: 'Upload Document' }));
    expect((await screen.findByRole('alert')).textContent).toBe('bad.log: Could not read file');
  });
});
