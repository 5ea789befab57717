// @vitest-environment happy-dom
// The logs hub and the request, audit and recall logs as the user meets
// them, over a real database holding two users' rows through the host
// harness: what each shows in both languages, nobody signed in, a database
// failure, the spinner and a late reply, and the CSV saved through the
// preset save dialog with its audit row.
process.env.TZ = 'Europe/Oslo';

import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { configure, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { List } from 'lucide-react';
import type { ReactElement } from 'react';
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { getDb } from '../../lib/db';
import { Database } from '../../lib/host/sql';
import { useSettingsStore } from '../../store/settingsStore';
import { useAccountViewHost } from '../../test/accountViewHost';
import { answer, insertRows, signIn } from '../../test/rows';
import { renderAt } from '../../test/view';
import { auditRows, holdCommand } from '../../test/viewExports';
import { AuditLogView } from './AuditLogView';
import { LogCard } from './LogCard';
import { LogsHub } from './LogsHub';
import { RecallLogView } from './RecallLogView';
import { RequestLogView } from './RequestLogView';

// A save builds its file first (the first PDF loads the PDF writer) and the
// views load through the harness: on a loaded two-core machine that takes
// longer than Testing Library's one second.
configure({ asyncUtilTimeout: 10_000 });

const host = useAccountViewHost();
let raw: Database;
let dir: string;

// 1 November 2026 at 00:0i UTC: 01:0i in Oslo.
const ts = (i: number, seconds = 0) => new Date(Date.UTC(2026, 10, 1, 0, i, seconds)).toISOString();

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), 'ovd-log-views-'));
  await getDb();
  raw = await Database.load('sqlite:ovd.db');
  await insertRows(raw, 'conversations', [{ id: 'c1', title: 'Planning, "Q3"', created_at: ts(0), updated_at: ts(0), user_id: 'alice' }]);
  // An older database without the foreign key may hold answers whose conversation is gone.
  await raw.execute('PRAGMA foreign_keys = OFF');
  await insertRows(raw, 'messages', [
    answer('a-1', 'alice', ts(1), { model_used: 'gpt-4o', original_tokens: 1200, compressed_tokens: 300, customer_charge: 0.0000123 }),
    answer('a-2', 'alice', ts(2), {
      original_tokens: null,
      compressed_tokens: null,
      recall_count: 2,
      content: '### Plan\n- item',
      recall_keywords: '["alpha","beta"]',
      customer_charge: 1.5,
    }),
    answer('a-3', 'alice', ts(3), { conv_id: 'gone', recall_count: 1, content: '' }),
    { ...answer('a-user', 'alice', ts(4)), role: 'user', recall_count: 4 },
    answer('b-1', 'bob', ts(5), { model_used: 'bob-model', recall_count: 3, recall_keywords: '["secret"]', content: 'bob only' }),
  ]);
  await raw.execute('PRAGMA foreign_keys = ON');
});
afterAll(() => rmSync(dir, { recursive: true, force: true }));

const AUDIT = [
  { id: 'e1', user_id: 'alice', category: 'auth', action: 'auth.login.success', details: null, ts: ts(1, 7) },
  { id: 'e2', user_id: 'alice', category: 'export', action: 'export.csv.requests', details: 'rows=500', ts: ts(2, 8) },
  { id: 'e3', user_id: 'alice', category: 'custom', action: 'custom.thing', details: 'a, b', ts: ts(3, 9) },
  { id: 'e4', user_id: 'bob', category: 'security', action: 'security.secret', details: null, ts: ts(4) },
];

beforeEach(async () => {
  await raw.execute('DELETE FROM audit_log');
  await insertRows(raw, 'audit_log', AUDIT);
  await signIn(raw, 'alice');
});

const cells = (table: HTMLElement) =>
  within(table)
    .getAllByRole('row')
    .map((r) => [...r.querySelectorAll('th, td')].map((c) => c.textContent));

/** The audit rows of this test's exports (the seeded ones left out). */
const exportRows = async () => (await auditRows(raw)).filter((r) => r.action.startsWith('export.csv.') && r.details !== 'rows=500');

describe('the logs hub', () => {
  it('leads to the three logs, none of them marked as coming soon', async () => {
    useSettingsStore.setState({ language: 'nb' });
    const view = renderAt('/logs', <LogsHub />);
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent('Logger');
    const cards = within(screen.getByRole('navigation', { name: 'Logger' })).getAllByRole('link');
    expect(cards.map((c) => [c.getAttribute('href'), c.textContent])).toEqual([
      ['/logs/requests', 'ForespørselsloggAlle AI-forespørsler: tidspunkt, modell, tokens, kostnad og recall'],
      ['/logs/audit', expect.stringMatching(/^Revisjonslogg/)],
      ['/logs/recall', expect.stringMatching(/^Recall-detaljer/)],
    ]);
    expect(screen.queryByText('Kommer snart')).toBeNull();
    await userEvent.click(cards[1]!);
    expect(view.location()).toBe('/logs/audit');
  });

  it('disables a card marked as coming soon and gives it the badge', () => {
    renderAt('/logs', <LogCard {...{ icon: List, title: 'Later', description: 'Soon', to: '/logs/x', comingSoon: true }} />);
    expect(screen.queryByRole('link')).toBeNull();
    expect(screen.getByTestId('hub-card')).toHaveAttribute('aria-disabled', 'true');
    expect(screen.getByTestId('hub-card')).toHaveTextContent('Coming soon');
  });
});

describe('the request log', () => {
  it.each([
    ['en', ['11/01/2026, 01:03 AM', '11/01/2026, 01:02 AM', '11/01/2026, 01:01 AM'], ['$0.000000', '$1.5000', '$0.000012']],
    ['nb', ['01.11.2026, 01:03', '01.11.2026, 01:02', '01.11.2026, 01:01'], ['0.000000 kr', '15.0000 kr', '0.000123 kr']],
  ] as const)('in %s lists the signed-in user’s answers newest first, in local time', async (language, times, costs) => {
    useSettingsStore.setState({ language, usdToNokRate: 10 });
    renderAt('/logs/requests', <RequestLogView />);
    const table = await screen.findByTestId('request-log-table');
    const [head, ...rows] = cells(table);
    expect(head).toEqual(language === 'en' ? ['When', 'Model', 'Tokens (in / out)', 'Recall', 'Cost'] : ['Når', 'Modell', 'Tokens (inn / ut)', 'Recall', 'Kostnad']);
    expect(rows).toEqual([
      [times[0], '—', '0 / 0', '1', costs[0]],
      [times[1], '—', '0 / 0', '2', costs[1]],
      [times[2], 'gpt-4o', '300 / 900', '—', costs[2]],
    ]);
    expect(within(table).getByText('2')).toHaveClass('text-orva-accent');
  });

  it('exports the rows as CSV through the dialog, then one audit row', async () => {
    renderAt('/logs/requests', <RequestLogView />);
    await screen.findByTestId('request-log-table');
    const path = join(dir, 'requests.csv');
    host.dialogs.answer({ save: [path] });
    await userEvent.click(screen.getByRole('button', { name: 'Export CSV' }));
    await waitFor(() => expect(existsSync(path)).toBe(true));
    expect(readFileSync(path, 'utf8')).toBe(
      [
        'timestamp,model,tokens_in,tokens_out,recall,cost_usd',
        `${ts(3)},"—",0,0,1,0.000000`,
        `${ts(2)},"—",0,0,2,1.500000`,
        `${ts(1)},"gpt-4o",300,900,0,0.000012`,
      ].join('\n'),
    );
    expect(host.dialogs.calls().map((c) => c.args.options)).toEqual([
      { defaultPath: expect.stringMatching(/^forespørsels-logg-\d{4}-\d{2}-\d{2}\.csv$/), filters: [{ name: 'CSV', extensions: ['csv'] }] },
    ]);
    await waitFor(async () => expect(await exportRows()).toEqual([{ user_id: 'alice', category: 'export', action: 'export.csv.requests', details: 'rows=3' }]));
    // There is no saved-path message.
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('shows the host’s text for a folder that does not exist and nothing for a cancel, with no audit row', async () => {
    renderAt('/logs/requests', <RequestLogView />);
    await screen.findByTestId('request-log-table');
    const missing = join(dir, 'missing', 'requests.csv');
    host.dialogs.answer({ save: [null, missing] });
    const button = screen.getByRole('button', { name: 'Export CSV' });
    // Disabled while the export runs, as a click then is ignored.
    const held = holdCommand(host.harness, 'plugin:dialog|save');
    try {
      await userEvent.click(button);
      await held.reached;
      expect(button).toBeDisabled();
      held.release();
    } finally {
      held.restore();
    }
    await waitFor(() => expect(button).toBeEnabled());
    expect(host.dialogs.calls()).toHaveLength(1);
    expect(screen.queryByRole('alert')).toBeNull();
    await userEvent.click(button);
    expect(await screen.findByRole('alert')).toHaveTextContent(new RegExp(`^Failed to write ${missing}: `));
    expect(await exportRows()).toEqual([]);
  });

  it('shows a spinner while loading and drops a reply that comes after the view was left', async () => {
    const errors = vi.spyOn(console, 'error');
    const held = holdCommand(host.harness, 'plugin:sql|select');
    try {
      const view = renderAt('/logs/requests', <RequestLogView />);
      await held.reached;
      expect(screen.getByTestId('request-log-loading')).toBeInTheDocument();
      expect(screen.getByRole('button', { name: 'Export CSV' })).toBeDisabled();
      view.unmount();
      held.release();
    } finally {
      held.restore();
    }
    // A fresh opening loads again; the first reply drew nothing anywhere.
    renderAt('/logs/requests', <RequestLogView />);
    await screen.findByTestId('request-log-table');
    expect(screen.getAllByTestId('request-log')).toHaveLength(1);
    expect(errors).not.toHaveBeenCalled();
  });
});

describe('the audit log', () => {
  it('lists the user’s events with seconds, the category’s label in its colour or the category itself', async () => {
    renderAt('/logs/audit', <AuditLogView />);
    const table = await screen.findByTestId('audit-log-table');
    expect(cells(table)).toEqual([
      ['When', 'Category', 'Action', 'Details'],
      ['11/01/2026, 01:03:09 AM', 'custom', 'custom.thing', 'a, b'],
      ['11/01/2026, 01:02:08 AM', 'Export', 'export.csv.requests', 'rows=500'],
      ['11/01/2026, 01:01:07 AM', 'Authentication', 'auth.login.success', '—'],
    ]);
    expect(within(table).getByText('Authentication')).toHaveClass('text-orva-accent');
    expect(within(table).getByText('Export')).toHaveClass('text-orva-success');
    expect(within(table).getByText('custom').className).toBe('');
    expect(within(table).getByText('auth.login.success').tagName).toBe('CODE');
  });

  it('exports the stored categories; the open table does not show the export’s own row', async () => {
    useSettingsStore.setState({ language: 'nb' });
    renderAt('/logs/audit', <AuditLogView />);
    await screen.findByTestId('audit-log-table');
    const path = join(dir, 'audit.csv');
    host.dialogs.answer({ save: [path] });
    await userEvent.click(screen.getByRole('button', { name: 'Eksporter CSV' }));
    await waitFor(() => expect(existsSync(path)).toBe(true));
    expect(readFileSync(path, 'utf8')).toBe(
      [
        'timestamp,category,action,details',
        `${ts(3, 9)},custom,custom.thing,"a, b"`,
        `${ts(2, 8)},export,export.csv.requests,"rows=500"`,
        `${ts(1, 7)},auth,auth.login.success,""`,
      ].join('\n'),
    );
    expect((host.dialogs.calls()[0]!.args.options as { defaultPath: string }).defaultPath).toMatch(/^audit-log-/);
    await waitFor(async () => expect(await exportRows()).toEqual([{ user_id: 'alice', category: 'export', action: 'export.csv.audit', details: 'rows=3' }]));
    expect(within(screen.getByTestId('audit-log-table')).getAllByRole('row')).toHaveLength(4);
  });
});

describe('the recall log', () => {
  it('lists the answers that recalled context, with title, snippet and keyword labels', async () => {
    renderAt('/logs/recall', <RecallLogView />);
    const table = await screen.findByTestId('recall-log-table');
    expect(cells(table)).toEqual([
      ['When', 'Conversation', 'Memories', 'Matched keywords'],
      ['11/01/2026, 01:03 AM', '——', '1', '—'],
      ['11/01/2026, 01:02 AM', 'Planning, "Q3"Plan item', '2', 'alphabeta'],
    ]);
    expect(within(table).getAllByRole('listitem').map((l) => l.textContent)).toEqual(['alpha', 'beta']);
    expect(within(table).getByText('2')).toHaveClass('text-orva-accent');
  });

  it('exports title and keywords quoted, the keywords joined by "; "', async () => {
    renderAt('/logs/recall', <RecallLogView />);
    await screen.findByTestId('recall-log-table');
    const path = join(dir, 'recall.csv');
    host.dialogs.answer({ save: [path] });
    await userEvent.click(screen.getByRole('button', { name: 'Export CSV' }));
    await waitFor(() => expect(existsSync(path)).toBe(true));
    expect(readFileSync(path, 'utf8')).toBe(
      ['timestamp,conversation,recall_count,keywords', `${ts(3)},"—",1,""`, `${ts(2)},"Planning, ""Q3""",2,"alpha; beta"`].join('\n'),
    );
    expect((host.dialogs.calls()[0]!.args.options as { defaultPath: string }).defaultPath).toMatch(/^recall-detaljer-/);
    await waitFor(async () => expect(await exportRows()).toEqual([{ user_id: 'alice', category: 'export', action: 'export.csv.recall', details: 'rows=2' }]));
  });
});

const LOGS: readonly [string, () => ReactElement, string, string][] = [
  ['request', () => <RequestLogView />, 'request-log', 'No requests yet'],
  ['audit', () => <AuditLogView />, 'audit-log', 'No audit events yet'],
  ['recall', () => <RecallLogView />, 'recall-log', 'No recall events yet — recall activates when TRELM re-uses prior context'],
];

describe('every log', () => {
  it.each(LOGS)('the %s log shows its empty text with the export disabled when nobody is signed in', async (_name, view, testId, empty) => {
    await signIn(raw, '');
    renderAt('/logs', view());
    expect(await screen.findByTestId(`${testId}-empty`)).toHaveTextContent(empty);
    expect(screen.getByRole('button', { name: 'Export CSV' })).toBeDisabled();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it.each(LOGS)('the %s log shows a database failure over its empty text', async (name, view, testId, empty) => {
    const table = name === 'audit' ? 'audit_log' : 'messages';
    await raw.execute(`ALTER TABLE ${table} RENAME TO ${table}_away`);
    try {
      renderAt('/logs', view());
      expect(await screen.findByRole('alert')).toHaveTextContent(`no such table: ${table}`);
      expect(screen.getByTestId(`${testId}-empty`)).toHaveTextContent(empty);
      expect(screen.getByRole('alert').compareDocumentPosition(screen.getByTestId(`${testId}-empty`))).toBe(Node.DOCUMENT_POSITION_FOLLOWING);
      expect(screen.getByRole('button', { name: 'Export CSV' })).toBeDisabled();
    } finally {
      await raw.execute(`ALTER TABLE ${table}_away RENAME TO ${table}`);
    }
  });
});
