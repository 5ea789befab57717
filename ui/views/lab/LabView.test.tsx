// @vitest-environment happy-dom
// The lab view as the user meets it, on the real host (the headless harness)
// against the stand-in's proxy: the definitions' load, the cost box and the
// model override by test and payment mode, the verdict's language, the
// status of a run, a run that outlives the view, and the JSON export
// through the preset save dialog.
import { act, configure, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { Database } from '../../lib/host/sql';
import { openDatabase } from '../../lib/startup/openDatabase';
import { useLabStore } from '../../store/labStore';
import { useModelStore, type StoreModel } from '../../store/modelStore';
import { useSettingsStore } from '../../store/settingsStore';
import { useAccountViewHost } from '../../test/accountViewHost';
import { signIn } from '../../test/rows';
import { renderAt } from '../../test/view';
import { LabView } from './LabView';

configure({ asyncUtilTimeout: 10_000 });

const dir = mkdtempSync(join(tmpdir(), 'ovd-lab-view-'));
const host = useAccountViewHost({ language: 'en', currency: 'usd' });
const CHAT = 'POST proxy /v1/chat/completions';

let raw: Database;

const MODELS: StoreModel[] = [
  { id: 'gpt-4o-mini', name: 'GPT-4o mini', provider: 'OpenAI', providerKey: 'openai', inputPricePer1k: 0.00015, outputPricePer1k: 0.0006, available: true, tier: 'fast' },
  { id: 'claude-haiku', name: 'Claude Haiku', provider: 'Anthropic', providerKey: 'anthropic', inputPricePer1k: 0.0008, outputPricePer1k: 0.004, available: true },
  { id: 'old-model', name: 'Old', provider: 'OpenAI', providerKey: 'openai', inputPricePer1k: 0.01, outputPricePer1k: 0.03, available: false },
];

beforeAll(async () => {
  // As the page's start-up opens it: with the lab's definitions seeded.
  await openDatabase();
  raw = await Database.load('sqlite:ovd.db');
  await signIn(raw, 'standin-user-1');
});
afterAll(() => rmSync(dir, { recursive: true, force: true }));

beforeEach(async () => {
  useLabStore.getState().resetForLogout();
  useModelStore.setState({ models: MODELS, isLoaded: true });
  await raw.execute('DELETE FROM lab_results');
  host.dialogs.answer({ save: [] });
  await host.standin.proxyTurns();
});

async function openLab() {
  const view = renderAt('/lab', <LabView />);
  await screen.findByTestId('lab-picker');
  return view;
}

async function choose(name: string) {
  await userEvent.click(screen.getByTestId('lab-picker'));
  await userEvent.click(within(screen.getByTestId('lab-picker-list')).getByText(name));
  await screen.findByTestId('lab-picker');
  await waitFor(() => expect(screen.getByTestId('lab-picker')).toHaveTextContent(name));
}

async function runToEnd() {
  await userEvent.click(screen.getByTestId('lab-run'));
  return screen.findByTestId('lab-status', {}, { timeout: 20_000 });
}

const dialogCalls = () => host.dialogs.calls();

describe('loading', () => {
  it.each([
    ['the table cannot be read', 'ALTER TABLE lab_test_definitions RENAME TO lab_away', 'ALTER TABLE lab_away RENAME TO lab_test_definitions'],
    ['no definition is enabled', 'UPDATE lab_test_definitions SET enabled = 0', 'UPDATE lab_test_definitions SET enabled = 1'],
  ])('shows only that no test is available when %s', async (_case, spoil, restore) => {
    await raw.execute(spoil);
    try {
      renderAt('/lab', <LabView />);
      expect(await screen.findByTestId('lab-no-tests')).toHaveTextContent('No tests are currently available.');
      expect(screen.queryByRole('heading')).toBeNull();
      expect(screen.queryByTestId('lab-run')).toBeNull();
    } finally {
      await raw.execute(restore);
    }
  });

  it('shows and selects compression-savings first, with its description, cost and an empty history', async () => {
    await openLab();
    expect(useLabStore.getState().selectedTestId).toBe('compression-savings');
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent('Orva Lab');
    expect(screen.getByTestId('lab-picker')).toHaveTextContent('TRELM compression savings· ~30s');
    expect(screen.getByRole('button', { name: 'Run Test — TRELM compression savings' })).toBeEnabled();
    expect(screen.getByTestId('lab-details')).toHaveTextContent('Compression ratio · Tokens saved · Recall count · Latency per turn');
    expect(screen.getByTestId('lab-output')).toHaveTextContent('No test results yet. Run a test to see output.');
    expect(screen.getByTestId('lab-history-empty')).toHaveTextContent('No previous runs for this test yet.');
    await userEvent.click(screen.getByTestId('lab-picker'));
    const entries = within(screen.getByTestId('lab-picker-list')).getAllByTestId('lab-picker-entry');
    expect(entries.map((e) => e.getAttribute('data-test-id'))).toEqual([
      'compression-savings', 'o1-token-bounded', 'memory-bounds-proof', 'first-turn-billing', 'ab-cost-savings',
      'trelm-health-check', 'cross-session-isolation', expect.any(String), expect.any(String),
    ]);
    for (const e of entries) expect(e).toHaveTextContent('Ready');
    expect(entries[0]).toHaveAttribute('aria-current', 'true');
    await userEvent.keyboard('{Escape}');
    expect(screen.queryByTestId('lab-picker-list')).toBeNull();
  });
});

describe('the cost box and the model override', () => {
  it.each([
    ['TRELM compression savings', '$0.020000'],
    ['TRELM memory bounds proof', '$0.100000'],
    ['First-turn billing integrity', '$0.001000'],
    ['Recall accuracy (real)', '$0.040000'],
    ['TRELM health-check', null],
    ['Token & cost estimate', null],
  ])('%s: cost %s and a model list only for a built-in test', async (name, cost) => {
    await openLab();
    await choose(name);
    if (cost === null) {
      expect(screen.queryByTestId('lab-cost')).toBeNull();
      expect(screen.queryByTestId('lab-override')).toBeNull();
      expect(screen.queryByTestId('lab-source-toggle')).toBeNull();
      return;
    }
    expect(screen.getByTestId('lab-cost')).toHaveTextContent(
      `Estimated cost: ~${cost} — Worst case before compression; the real charge shows after the run.`,
    );
    expect(screen.getByRole('combobox', { name: 'Run with model' })).toHaveTextContent('Automatic');
  });

  it('shows the cost in the user’s currency', async () => {
    useSettingsStore.setState({ currency: 'nok', usdToNokRate: 10.5 });
    await openLab();
    expect(screen.getByTestId('lab-cost')).toHaveTextContent('Estimated cost: ~0.210000 kr');
  });

  it.each([
    ['credits: every available model', 'orva-credits', [], ['', null, 'claude-haiku', 'gpt-4o-mini']],
    ['own key, OpenAI active: its models', 'own-key', [{ provider: 'openai', key: 'sk-x', active: true }], ['', null, 'gpt-4o-mini']],
    ['own key, no active key: no list', 'own-key', [{ provider: 'anthropic', key: 'sk-ant-x', active: false }], null],
  ] as const)('%s', async (_case, apiMode, providerKeys, values) => {
    useSettingsStore.setState({ apiMode, providerKeys: [...providerKeys] });
    await openLab();
    if (values === null) {
      expect(screen.queryByTestId('lab-override')).toBeNull();
      return;
    }
    await userEvent.click(screen.getByRole('combobox', { name: 'Run with model' }));
    const options = within(screen.getByRole('listbox')).getAllByRole('option');
    expect(options.map((o) => o.getAttribute('data-value'))).toEqual(values);
    expect(options[1]).toHaveAttribute('aria-disabled', 'true');
    expect(options[1]).toHaveTextContent('PROVIDER MODEL INPUT/1K OUTPUT/1K');
  });

  it('bills the run against the model chosen with the keyboard', async () => {
    await openLab();
    await choose('First-turn billing integrity');
    await userEvent.click(screen.getByRole('combobox', { name: 'Run with model' }));
    // From "automatic", down past the heading row to the first model, then the next.
    await userEvent.keyboard('{ArrowDown}{ArrowDown}{Enter}');
    const picked = screen.getByRole('combobox', { name: 'Run with model' });
    expect(picked).toHaveAttribute('data-value', 'gpt-4o-mini');
    expect(picked).toHaveFocus();
    await runToEnd();
    const [turn] = await host.standin.requests(CHAT);
    expect((turn!.json as { model: string }).model).toBe('gpt-4o-mini');
  });
});

describe('a finished run', () => {
  it.each([
    ['en', 'Billing pipeline fired from turn 1 with a clean 60/40 split'],
    ['nb', 'Billing-pipelinen fyrte fra tur 1 med ren 60/40-splitt'],
  ] as const)('in %s shows the verdict in that language, the metrics, and the stored run', async (language, verdict) => {
    useSettingsStore.setState({ language });
    await openLab();
    await choose(language === 'nb' ? 'Førsteturs-billing-integritet' : 'First-turn billing integrity');
    const status = await runToEnd();
    expect(status).toHaveAttribute('data-ok', 'true');
    // The seconds in the language's decimal mark.
    expect(status).toHaveTextContent(language === 'nb' ? /^Bestått· \d+,\d\ds$/ : /^Passed· \d+\.\d\ds$/);
    expect(screen.getByTestId('lab-verdict')).toHaveTextContent(verdict);
    expect(screen.getByTestId('lab-output')).toHaveTextContent('All billing invariants OK.');
    expect(within(screen.getByTestId('lab-metrics')).getByText('customerShareOfGross').nextSibling).toHaveTextContent(
      language === 'nb' ? '0,600000' : '0.600000',
    );
    await waitFor(() => expect(screen.getAllByTestId('lab-history-row')).toHaveLength(1));
    expect(screen.getByTestId('lab-history-row')).toHaveAttribute('data-ok', 'true');
  });

  it('shows a failure’s English verdict in Norwegian too, and keeps its log', async () => {
    useSettingsStore.setState({ language: 'nb' });
    await host.standin.script(CHAT, { status: 500, json: { error: { message: 'upstream down' } } });
    await openLab();
    await choose('Førsteturs-billing-integritet');
    const status = await runToEnd();
    expect(status).toHaveTextContent(/^Ikke bestått/);
    const verdict = 'HTTP 500: {"error":{"message":"upstream down"}}';
    expect(screen.getByTestId('lab-verdict')).toHaveTextContent(verdict);
    expect(screen.getByTestId('lab-output').textContent).toMatch(/Sending one fresh chat turn\.\.\.\n\nERROR: HTTP 500/);
    await waitFor(() => expect(screen.getByTestId('lab-history-row')).toHaveAttribute('data-ok', 'false'));
  });

  it('shows no seconds for a run that took 0 ms, and no result beside another test', async () => {
    const outcome = { ok: true, output: 'done', durationMs: 0 };
    useLabStore.setState({ outcome, output: 'done', runTestId: 'compression-savings' });
    await openLab();
    expect(screen.getByTestId('lab-status').textContent).toBe('Passed');
    await choose('O(1) token-bounded proof');
    expect(screen.queryByTestId('lab-status')).toBeNull();
    expect(screen.queryByTestId('lab-export')).toBeNull();
  });

  // The proxy answers at once; the run is at a turn or in the pause after it.
  it.each([
    ['en', /^Turn ([1-9]|10) of 10 · Elapsed: 1:05$/],
    ['nb', /^Tur ([1-9]|10) av 10 · Medgått tid: 1:05$/],
  ])('shows in %s the turn the run is at, of how many, and the time since it started', async (language, progress) => {
    useSettingsStore.setState({ language: language as 'en' | 'nb' });
    await openLab();
    vi.useFakeTimers({ toFake: ['Date'], now: Date.now() });
    try {
      await userEvent.click(screen.getByTestId('lab-run'));
      await waitFor(() => expect(screen.getByTestId('lab-progress')).toHaveTextContent(/^(Turn|Tur) 1 /));
      vi.setSystemTime(Date.now() + 65_000);
      await waitFor(() => expect(screen.getByTestId('lab-progress').textContent).toMatch(progress), { timeout: 3000 });
    } finally {
      vi.useRealTimers();
    }
    useLabStore.getState().cancelRun();
    await screen.findByTestId('lab-status');
    expect(screen.queryByTestId('lab-progress')).toBeNull();
  });

  it('goes on when the view is left; the view opened again cancels it and shows its result', async () => {
    const view = await openLab();
    await userEvent.click(screen.getByTestId('lab-run'));
    await waitFor(() => expect(screen.getByTestId('lab-output').textContent).toMatch(/\n {3}1 \|/));
    view.unmount();
    await openLab();
    expect(screen.getByTestId('lab-running')).toHaveTextContent('Running...');
    await userEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    const status = await screen.findByTestId('lab-status');
    expect(status).toHaveAttribute('data-ok', 'false');
    expect(screen.getByTestId('lab-verdict')).toHaveTextContent(/^Verdict:Below threshold — late-turn compression/);
    expect(screen.getByTestId('lab-output')).toHaveTextContent('--- Totals ---');
    expect((await host.standin.requests(CHAT)).length).toBeLessThan(10);
    await waitFor(() => expect(screen.getAllByTestId('lab-history-row')).toHaveLength(1));
  });
});

describe('the export', () => {
  it('writes each export to the chosen file, with the time of that export', async () => {
    const first = join(dir, 'first.json');
    const second = join(dir, 'second.json');
    host.dialogs.answer({ save: [first, second] });
    await openLab();
    await choose('Token & cost estimate');
    await runToEnd();
    const times = [Date.UTC(2026, 0, 2, 3, 4, 5, 6), Date.UTC(2026, 0, 2, 3, 4, 7, 8)];
    for (const time of times) {
      vi.useFakeTimers({ toFake: ['Date'] });
      vi.setSystemTime(time);
      await userEvent.click(screen.getByTestId('lab-export'));
      vi.useRealTimers();
      await waitFor(() => expect(dialogCalls().filter((c) => c.cmd === 'plugin:dialog|save')).toHaveLength(times.indexOf(time) + 1));
    }
    const files = await vi.waitFor(() => [first, second].map((f) => JSON.parse(readFileSync(f, 'utf8'))));
    expect(files.map((f) => f.runAt)).toEqual(times.map((t) => new Date(t).toISOString()));
    expect(files[0]).toMatchObject({ testId: 'token-estimate', testName: 'Token & cost estimate', ok: true, verdict: '', metrics: [], chart: [] });
    expect(files[0].output).toMatch(/^Token & cost estimate \(sample prompt, 957 chars\)/);
    const saves = dialogCalls().filter((c) => c.cmd === 'plugin:dialog|save');
    expect(saves.map((c) => c.args)).toEqual(
      times.map((t) => ({ options: { defaultPath: `lab-token-estimate-${t}.json`, filters: [{ name: 'JSON', extensions: ['json'] }] } })),
    );
  });

  it('reports a write that fails in the console and an alert, and writes nothing when cancelled', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    host.dialogs.answer({ save: [null, join(dir, 'missing', 'run.json')] });
    await openLab();
    await choose('Token & cost estimate');
    await runToEnd();
    await userEvent.click(screen.getByTestId('lab-export'));
    await waitFor(() => expect(dialogCalls()).toHaveLength(1));
    await userEvent.click(screen.getByTestId('lab-export'));
    await waitFor(() => expect(dialogCalls().map((c) => c.cmd)).toEqual(['plugin:dialog|save', 'plugin:dialog|save', 'plugin:dialog|message']));
    const alert = dialogCalls()[2]!.args;
    expect(alert).toMatchObject({ kind: 'error' });
    expect(String(alert.message)).toMatch(/^Error: .+/);
    expect(warn.mock.calls.filter((c) => c[0] === '[LabView] export failed:')).toHaveLength(1);
    await act(() => Promise.resolve());
  });
});
