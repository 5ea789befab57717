// @vitest-environment happy-dom
// Token analytics as the user meets it, against the stand-in through the
// host harness: a period's reply that comes too late, the integrity notice,
// the local estimate when the history fails, the scaling proof, and the
// welcome in its place before the first message.
import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { invalidateBillingSettings } from '../../lib/billingSettings';
import { getDb } from '../../lib/db';
import { Database } from '../../lib/host/sql';
import type { Message } from '../../lib/chatTypes';
import { chatDefaults, useChatStore } from '../../store/chatStore';
import { useSettingsStore } from '../../store/settingsStore';
import { useAccountViewHost } from '../../test/accountViewHost';
import { answer as storedAnswer, insertRows, signIn } from '../../test/rows';
import { renderAt } from '../../test/view';
import { AnalyticsView } from './AnalyticsView';
import { WelcomeCta } from './WelcomeCta';

const host = useAccountViewHost({ currency: 'usd', language: 'en' });
const HISTORY = 'GET account /api/usage/history';
const DAY_MS = 86_400_000;

beforeEach(() => {
  invalidateBillingSettings();
  useChatStore.setState(chatDefaults());
});

const utcDaysAgo = (days: number) => new Date(Date.now() - days * DAY_MS).toISOString().slice(0, 10);

function summary(over: Record<string, unknown>) {
  return { entries: [{ timestamp: new Date().toISOString() }], summary: over };
}

function answer(over: Partial<Message>): Message {
  return { id: crypto.randomUUID(), convId: 'c1', role: 'assistant', content: 'answer', ts: new Date().toISOString(), ...over };
}

const card = (name: string) => screen.getByRole('group', { name });

async function openAnalytics() {
  const view = renderAt('/analytics', <AnalyticsView />);
  await waitFor(() => expect(screen.queryByTestId('analytics-syncing')).toBeNull(), { timeout: 10_000 });
  return view;
}

describe('the period', () => {
  it('drops the year reply that arrives after the switch to 7 days', async () => {
    await host.standin.script(HISTORY, [
      { when: { query: { from: utcDaysAgo(365) } }, delay_ms: 600, json: summary({ total_spent_usd: 9, total_savings_usd: 1 }) },
      { when: { query: { from: utcDaysAgo(7) } }, json: summary({ total_spent_usd: 0.5, total_savings_usd: 1 }) },
    ]);
    renderAt('/analytics', <AnalyticsView />);
    expect(screen.getByRole('button', { name: 'All time' })).toHaveAttribute('aria-pressed', 'true');
    await userEvent.click(screen.getByRole('button', { name: 'Last 7 days' }));
    await waitFor(() => expect(card('Total Spent')).toHaveTextContent('$0.500000'));
    // The year's reply has come and gone by now.
    await waitFor(async () => expect(await host.standin.requests(HISTORY)).toHaveLength(2));
    await new Promise((r) => setTimeout(r, 700));
    expect(card('Total Spent')).toHaveTextContent('$0.500000');
    expect(screen.getByTestId('analytics-synced')).toHaveTextContent(/^Last synced: /);
    const [year, week] = await host.standin.requests(HISTORY);
    expect(new URLSearchParams(year!.query).get('limit')).toBe('500');
    expect(new URLSearchParams(week!.query).get('to')).toBe(utcDaysAgo(0));
  });
});

describe('the totals', () => {
  it('shows the integrity notice and warns of every figure that does not add up', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    useChatStore.setState({ messages: [answer({ tokensSaved: 500 })] });
    await host.standin.script(HISTORY, {
      json: summary({
        total_spent_usd: 1,
        total_savings_usd: 2,
        total_customer_savings_usd: 1.2,
        total_orvaco_profit_usd: 0.5,
        total_tokens_saved: 0,
        _integrity: { sum_ok: false, tokens_ok: false, sum_drift_usd: 0.3 },
      }),
    });
    await openAnalytics();
    const box = screen.getByTestId('integrity-box');
    expect(box).toHaveTextContent('⚠ Billing data integrity notice');
    expect(box).toHaveTextContent(
      'Customer + OrvaCo shares do not sum to total — backend aggregation drift detected. · Savings were recorded without a count',
    );
    expect(card('Total Tokens Saved')).toHaveTextContent('500');
    // Logged by an effect after the drawing.
    const lines = () => warn.mock.calls.map((c) => String(c[0])).filter((l) => l.startsWith('[analytics]'));
    await waitFor(() => expect(lines()).toHaveLength(4));
    expect(lines()).toEqual([
      '[analytics] the server reports 0 tokens saved; showing the local sum of 500',
      '[analytics] the server reports a sum-invariant violation: sum_drift_usd=0.3',
      '[analytics] the server reports a token-invariant violation: savings above 0 but no tokens saved',
      '[analytics] split-invariant drift: customer 1.2 + OrvaCo 0.5 = 1.7 against gross 2, drift $-0.300000',
    ]);
  });

  it('shows a local estimate while the history fails, and drops the notice once it loads', async () => {
    useChatStore.setState({
      messages: [
        answer({ customerCharge: 0.25, customerSavings: 0.6, orvacoProfit: 0.4, grossSavings: 1, tokensSaved: 1234, recallCount: 3 }),
        answer({ customerCharge: 0.25, recallCount: 0 }),
        answer({ role: 'user', content: 'question' }),
      ],
    });
    await host.standin.script(HISTORY, [{ status: 500 }, { json: summary({ total_spent_usd: 2, total_savings_usd: 3 }) }]);
    await openAnalytics();
    expect(screen.getByRole('alert')).toHaveTextContent('Could not load billing data');
    expect(card('Total Spent')).toHaveTextContent('$0.500000');
    expect(card('Your savings (60%)')).toHaveTextContent('$0.600000');
    expect(card('OrvaCo share (40%)')).toHaveTextContent('$0.400000');
    expect(card('Gross savings')).toHaveTextContent('$1.0000');
    expect(card('Total Tokens Saved')).toHaveTextContent((1234).toLocaleString());
    expect(card('Avg Recall Per Turn')).toHaveTextContent('1.5');
    await userEvent.click(screen.getByRole('button', { name: 'Last 30 days' }));
    await waitFor(() => expect(card('Total Spent')).toHaveTextContent('$2.0000'));
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

describe('the charts', () => {
  it('draws the scaling proof with its plateau and savings, compression over time and the busiest conversations', async () => {
    useChatStore.setState({
      memoryPoints: [1000, 1900, 2600, 2700, 2750, 2720].map((memory, i) => ({ turn: i + 1, memory })),
      conversations: [
        { id: 'c1', title: 'A conversation with a long title', createdAt: '', updatedAt: '' },
        { id: 'c2', title: 'Short one', createdAt: '', updatedAt: '' },
      ],
      messages: [
        answer({ compressionRatio: 0.42, ts: '2026-11-30T10:00:00Z' }),
        answer({ compressionRatio: 250, ts: '2026-11-30T10:01:00Z' }),
        answer({ convId: 'c2', role: 'user' }),
      ],
    });
    await openAnalytics();
    const proof = screen.getByTestId('scaling-proof');
    expect(within(proof).getByTestId('scaling-savings')).toHaveTextContent('55%');
    expect(proof).toHaveTextContent('compared to traditional LLM chat');
    await waitFor(() => expect(proof).toHaveTextContent('Plateau reached at message 5'));
    expect(proof).toHaveTextContent('Your conversation (with TRELM)');
    expect(proof).toHaveTextContent('Without TRELM (projected)');
    const yTicks = [...proof.querySelectorAll('.recharts-yAxis-tick-labels .recharts-cartesian-axis-tick-value')].map((t) => t.textContent);
    // Each tick once, at a whole thousand: left to the chart library the axis read 0, 2k, 3k, 5k, 6k (1,500 and 4,500 rounded).
    expect(yTicks).toEqual(['0', '2k', '4k', '6k']);
    expect(proof.querySelector('.recharts-line path[stroke-dasharray="5 4"]')).not.toBeNull();
    // A vertical grid line at every whole turn the axis ticks, whose labels it may thin out.
    const tickXs = [...proof.querySelectorAll('.recharts-xAxis-tick-labels .recharts-cartesian-axis-tick-value')].map((t) => t.getAttribute('x'));
    const gridXs = [...proof.querySelectorAll('.recharts-cartesian-grid-vertical line')].map((l) => l.getAttribute('x1'));
    expect(tickXs.length).toBeGreaterThan(1);
    expect(gridXs).toEqual(expect.arrayContaining(tickXs));
    expect(gridXs).toHaveLength(6);
    // The dots of the line with compression, one circle a point, drawn as one path.
    expect(proof.querySelector('.recharts-line-dots-path')?.getAttribute('d')?.match(/M/g)).toHaveLength(6);
    // The tooltip is set up when a pointer first comes over the chart.
    const chartBox = screen.getByTestId('scaling-chart');
    expect(chartBox.querySelector('.recharts-tooltip-wrapper')).toBeNull();
    fireEvent.pointerEnter(chartBox);
    await waitFor(() => expect(chartBox.querySelector('.recharts-tooltip-wrapper')).not.toBeNull());

    const compression = screen.getByTestId('compression-chart');
    // The line without dots (an answer each: hundreds of them), over a turn axis from 1 to 2.
    expect(compression.querySelector('.recharts-line-curve')?.getAttribute('d')).toMatch(/^M/);
    expect(compression.querySelector('.recharts-line-dot, .recharts-dot')).toBeNull();
    const turns = [...compression.querySelectorAll('.recharts-xAxis-tick-labels .recharts-cartesian-axis-tick-value')].map((t) => t.textContent);
    expect(turns[0]).toBe('1');
    expect(turns.at(-1)).toBe('2');
    const top = screen.getByTestId('top-conversations-chart');
    const names = [...top.querySelectorAll('.recharts-xAxis-tick-labels .recharts-cartesian-axis-tick-value')].map((t) => t.textContent);
    expect(names).toEqual(['A conversation w…', 'Short one']);
  });

  it('asks for more data with fewer than two points', async () => {
    useChatStore.setState({ messages: [answer({ compressionRatio: 0.5 })] });
    await openAnalytics();
    expect(screen.getByRole('region', { name: 'Compression Ratio Over Time' })).toHaveTextContent('Need at least 2 data points');
    expect(screen.getByRole('region', { name: 'Top 5 Most Active Conversations' })).toHaveTextContent('Need at least 2 data points');
  });
});

describe('WelcomeCta', () => {
  it.each([
    ['signed out in credits mode', { apiMode: 'orva-credits', isConnectedToOrvaco: false, creditBalance: 5 }, 'noOrvaConnection', 'Open settings', '/settings?tab=api-mode'],
    ['an empty balance', { apiMode: 'orva-credits', creditBalance: 0 }, 'zeroBalance', 'Buy credits', '/credit-balance'],
    [
      'own-key mode without an active key',
      { apiMode: 'own-key', providerKeys: [{ provider: 'openai', key: 'sk-1', active: false }] },
      'noProviderKey',
      'Open settings',
      '/settings?tab=api-mode',
    ],
  ] as const)('%s blocks the first message and points to the fix', async (_case, settings, blocker, button, target) => {
    useSettingsStore.setState(settings as never);
    const view = renderAt('/analytics', <WelcomeCta />);
    expect(await screen.findByTestId('welcome-cta')).toHaveAttribute('data-blocker', blocker);
    await userEvent.click(screen.getByRole('button', { name: button }));
    expect(view.location()).toBe(target);
  });

  it('hands the chat the welcome prompt, with a heads-up on a low balance', async () => {
    await host.standin.script('GET account /api/me/billing-settings', { json: { balance_critical_threshold_usd: 1 }, forever: true });
    useSettingsStore.setState({ apiMode: 'orva-credits', creditBalance: 0.5 });
    const view = renderAt('/analytics', <WelcomeCta />);
    expect(await screen.findByText('Heads up: balance is low. Welcome chat is fine, but consider topping up.', {}, { timeout: 5000 })).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Click here to send your first message' }));
    expect(useChatStore.getState().pendingSeedPrompt).toEqual({
      text: expect.stringContaining('I have just installed Orva Vendrel.'),
      autoSend: true,
    });
    expect(view.location()).toBe('/chat');
  });

  // After a reload the chat store holds no messages, but the user has chatted before.
  it.each([
    ['a loaded message is the user’s', false],
    ['a stored message is the user’s, none loaded', true],
  ])('tells how the graph fills in, not to send a first message, when %s', async (_case, stored) => {
    await getDb();
    const raw = await Database.load('sqlite:ovd.db');
    await signIn(raw, 'standin-user-1');
    try {
      if (stored) {
        const at = new Date().toISOString();
        await insertRows(raw, 'conversations', [{ id: 'c1', title: 'Earlier', created_at: at, updated_at: at, user_id: 'standin-user-1' }]);
        await insertRows(raw, 'messages', [{ ...storedAnswer('u1', 'standin-user-1', at), role: 'user' }]);
      } else {
        useChatStore.setState({ messages: [answer({ role: 'user' })] });
      }
      renderAt('/analytics', <WelcomeCta />);
      expect(await screen.findByTestId('welcome-cta')).toHaveAttribute('data-state', 'chatted');
      expect(screen.getByTestId('welcome-cta')).toHaveTextContent('The graph follows the conversation you chat in now');
      expect(screen.queryByText('Send a few messages to see the graph build up')).toBeNull();
      expect(screen.queryByRole('button')).toBeNull();
    } finally {
      await raw.execute('DELETE FROM messages');
      await raw.execute('DELETE FROM conversations');
    }
  });
});
