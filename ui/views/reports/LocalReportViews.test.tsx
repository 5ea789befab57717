// @vitest-environment happy-dom
// The per-model and compression reports as the user meets them, over a real
// database holding two users' answers through the host harness: the
// signed-in user's figures only, nobody signed in, a database failure, the
// spinner, and saving through the preset save dialog.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { configure, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { getDb } from '../../lib/db';
import { Database } from '../../lib/host/sql';
import { useSettingsStore } from '../../store/settingsStore';
import { useAccountViewHost } from '../../test/accountViewHost';
import { pdfText } from '../../test/pdfInspect';
import { answer, insertRows, signIn } from '../../test/rows';
import { renderAt } from '../../test/view';
import { auditRows, holdCommand } from '../../test/viewExports';
import { ModelsReportView } from './ModelsReportView';
import { TrelmReportView } from './TrelmReportView';

// A save builds its file first (the first PDF loads the PDF writer) and the
// views load through the harness: on a loaded two-core machine that takes
// longer than Testing Library's one second.
configure({ asyncUtilTimeout: 10_000 });

const host = useAccountViewHost({ userName: 'Ada Lovelace' });
let raw: Database;
let dir: string;

const ts = (i: number) => new Date(Date.UTC(2026, 10, 1) + i * 60_000).toISOString();

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), 'ovd-local-reports-'));
  await getDb();
  raw = await Database.load('sqlite:ovd.db');
  await insertRows(raw, 'conversations', [{ id: 'c1', title: 'Plans', created_at: ts(0), updated_at: ts(0), user_id: 'alice' }]);
  await insertRows(raw, 'models', [
    ['gpt-4', 'openai-legacy'],
    ['gpt-4o', 'openai'],
    ['claude-sonnet-4', 'anthropic'],
  ].map(([id, provider]) => ({ id: id!, name: id!, provider: provider!, provider_key: 'k', input_price_per_1k: 0, output_price_per_1k: 0, updated_at: ts(0) })));
  const spend = { compressed_tokens: 100, customer_charge: 0.5, customer_savings: 0.25 };
  await insertRows(raw, 'messages', [
    // alice: three answers of a dated gpt-4o, two of a model not in the catalogue, one of claude, two without a model
    ...[1, 2, 3].map((i) =>
      answer(`a-gpt-${i}`, 'alice', ts(i), {
        ...spend,
        model_used: 'gpt-4o-2024-08-06',
        compression_ratio: i === 1 ? 0.4 : i === 2 ? 60 : 0,
        tokens_saved: i * 100,
        tokens_saved_customer: i * 60,
        tokens_saved_orvaco: i * 40,
        recall_count: i === 3 ? 0 : i,
        recall_keywords: i === 1 ? '["alpha"," beta "]' : i === 2 ? 'alpha, gamma' : null,
        listprice_usd: i === 3 ? null : 2,
        cost_without_orva: 1,
      }),
    ),
    ...[4, 5].map((i) => answer(`a-mystery-${i}`, 'alice', ts(i), { ...spend, model_used: 'mystery-model' })),
    answer('a-claude', 'alice', ts(6), { ...spend, model_used: 'claude-sonnet-4' }),
    answer('a-none', 'alice', ts(7), { ...spend, model_used: '' }),
    answer('a-null', 'alice', ts(8), { ...spend, model_used: null }),
    { ...answer('a-user', 'alice', ts(9), { model_used: 'gpt-4o-2024-08-06', tokens_saved: 5000 }), role: 'user' },
    // bob's rows never show
    ...[1, 2, 3, 4, 5].map((i) =>
      answer(`b-${i}`, 'bob', ts(i), { model_used: 'bob-model', tokens_saved: 9999, compression_ratio: 0.99, recall_keywords: '["secret"]' }),
    ),
  ]);
});
afterAll(() => rmSync(dir, { recursive: true, force: true }));

beforeEach(async () => {
  await raw.execute('DELETE FROM audit_log');
  await signIn(raw, 'alice');
});

/** Runs the body with the messages table gone, as a damaged database would be. */
async function withoutMessagesTable(body: () => Promise<void>) {
  await raw.execute('ALTER TABLE messages RENAME TO messages_away');
  try {
    await body();
  } finally {
    await raw.execute('ALTER TABLE messages_away RENAME TO messages');
  }
}

const cells = (table: HTMLElement) =>
  within(table)
    .getAllByRole('row')
    .map((r) => [...r.querySelectorAll('th, td')].map((c) => c.textContent));

describe('the per-model report', () => {
  it("lists the signed-in user's answers per model, with the provider by id or the longest prefix", async () => {
    renderAt('/reports/models', <ModelsReportView />);
    const table = await screen.findByTestId('models-table');
    expect(cells(table)).toEqual([
      ['Model', 'Provider', 'Requests', 'Tokens', 'Spent', 'Saved', 'Share'],
      ['gpt-4o-2024-08-06', 'openai', '3', '300', '$1.5000', '$0.750000', '50.0 %'],
      ['mystery-model', '—', '2', '200', '$1.0000', '$0.500000', '33.3 %'],
      ['claude-sonnet-4', 'anthropic', '1', '100', '$0.500000', '$0.250000', '16.7 %'],
    ]);
    expect(screen.getByRole('button', { name: 'Generate PDF' })).toBeEnabled();
  });

  it('saves the PDF with the rows of the view and audits their number', async () => {
    useSettingsStore.setState({ language: 'nb', currency: 'usd' });
    renderAt('/reports/models', <ModelsReportView />);
    await screen.findByTestId('models-table');
    const path = join(dir, 'models.pdf');
    host.dialogs.answer({ save: [path] });
    await userEvent.click(screen.getByRole('button', { name: 'Lag PDF' }));
    expect(await screen.findByTestId('saved-box')).toHaveTextContent(`Lagret i: ${path}`);
    const text = pdfText(path);
    expect(text).toContain('Periode: Hele perioden (maks 365 dager)');
    expect(text).toContain('gpt-4o-2024-08-06 openai 3 300 $1.5000 $0.750000 50,0 %');
    expect(text).not.toContain('bob-model');
    expect((host.dialogs.calls()[0]!.args.options as { defaultPath: string }).defaultPath).toMatch(/^modellfordeling-\d{4}-\d{2}-\d{2}\.pdf$/);
    await waitFor(async () => expect(await auditRows(raw)).toEqual([{ user_id: 'alice', category: 'export', action: 'export.pdf.models', details: 'rows=3' }]));
  });

  it('shows a spinner while the rows load', async () => {
    const held = holdCommand(host.harness, 'plugin:sql|select');
    try {
      renderAt('/reports/models', <ModelsReportView />);
      await held.reached;
      expect(screen.getByTestId('models-loading')).toBeInTheDocument();
      expect(screen.getByRole('button', { name: 'Generate PDF' })).toBeDisabled();
      held.release();
      await screen.findByTestId('models-table');
    } finally {
      held.restore();
    }
  });

  it.each([
    ['nobody signed in', false, 'No model usage recorded yet.'],
    ['a database failure', true, 'No model usage recorded yet.'],
  ])('with %s shows the empty text and keeps the button disabled', async (_case, failing, empty) => {
    const run = async () => {
      renderAt('/reports/models', <ModelsReportView />);
      expect(await screen.findByText(empty)).toBeInTheDocument();
      expect(screen.getByRole('button', { name: 'Generate PDF' })).toBeDisabled();
      if (failing) expect(screen.getByRole('alert')).toHaveTextContent(/no such table: messages/);
      else expect(screen.queryByRole('alert')).toBeNull();
    };
    if (failing) await withoutMessagesTable(run);
    else {
      await signIn(raw, '');
      await run();
    }
  });
});

describe('the compression report', () => {
  it("shows the signed-in user's compression, recall with its keywords, and return", async () => {
    renderAt('/reports/trelm', <TrelmReportView />);
    await screen.findByTestId('trelm-report');
    const figures = (section: string) =>
      within(screen.getByTestId(section))
        .getAllByRole('group')
        .map((g) => [g.getAttribute('aria-label'), g.lastChild?.textContent]);
    // Ratios 0.4 and 60 % average to 50 %, the 0 of the third answer left out.
    expect(figures('trelm-compression')).toEqual([
      ['Average compression', '50%'],
      ['Best compression', '60%'],
      ['Tokens saved in total', '600'],
      ['Your share (60%)', '360'],
      ['OrvaCo share (40%)', '240'],
    ]);
    expect(figures('trelm-recall')).toEqual([
      ['Memories recalled', '3'],
      ['Average recall per turn', '1.50'],
    ]);
    expect(cells(screen.getByTestId('trelm-keywords'))).toEqual([
      ['Top keywords', '#'],
      ['alpha', '2'],
      ['beta', '1'],
      ['gamma', '1'],
    ]);
    // Baseline: the list prices (2 + 2) and the cost without OrvaCo where there is none (1), against 8 answers × 0.5 charged.
    expect(figures('trelm-roi')).toEqual([
      ['Without TRELM (estimated)', '$5.0000'],
      ['With OrvaCo proxy', '$4.0000'],
      ['Net saved', '$1.0000'],
    ]);
    expect(within(screen.getByRole('group', { name: 'Net saved' })).getByText('$1.0000')).toHaveClass('text-orva-success');
  });

  it('saves the PDF and audits it without details', async () => {
    renderAt('/reports/trelm', <TrelmReportView />);
    await screen.findByTestId('trelm-report');
    const path = join(dir, 'trelm.pdf');
    host.dialogs.answer({ save: [path] });
    await userEvent.click(screen.getByRole('button', { name: 'Generate PDF' }));
    await screen.findByTestId('saved-box');
    expect(pdfText(path)).toMatch(/COMPRESSION Average compression 50% Best compression 60% Tokens saved in total 600/);
    expect((host.dialogs.calls()[0]!.args.options as { defaultPath: string }).defaultPath).toMatch(/^trelm-besparelser-/);
    await waitFor(async () => expect(await auditRows(raw)).toEqual([{ user_id: 'alice', category: 'export', action: 'export.pdf.trelm', details: null }]));
  });

  it('shows only a spinner while loading', async () => {
    const held = holdCommand(host.harness, 'plugin:sql|select');
    try {
      renderAt('/reports/trelm', <TrelmReportView />);
      await held.reached;
      expect(screen.getByTestId('trelm-loading')).toBeInTheDocument();
      expect(screen.queryByRole('heading')).toBeNull();
      held.release();
      await screen.findByTestId('trelm-compression');
    } finally {
      held.restore();
    }
  });

  it('without tokens saved shows the empty text and a disabled button', async () => {
    await signIn(raw, '');
    renderAt('/reports/trelm', <TrelmReportView />);
    expect(await screen.findByText(/^No tokens saved yet/)).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Generate PDF' })).toBeDisabled();
    expect(screen.queryByTestId('trelm-compression')).toBeNull();
  });

  it('after a failed load shows the error and nothing more', async () => {
    await withoutMessagesTable(async () => {
      renderAt('/reports/trelm', <TrelmReportView />);
      expect(await screen.findByRole('alert')).toHaveTextContent(/no such table: messages/);
      expect(screen.getByRole('button', { name: 'Generate PDF' })).toBeDisabled();
      expect(screen.queryByText(/^No tokens saved yet/)).toBeNull();
      expect(screen.queryByTestId('trelm-compression')).toBeNull();
    });
  });
});
