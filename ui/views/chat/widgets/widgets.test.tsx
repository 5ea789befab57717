// @vitest-environment happy-dom
// The reply and header widgets as a user meets them: what each shows for
// the fields of a reply, in English, with the settings and chat stores set
// as a window would have them.
import { act, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as apiSettingsSync from '../../../lib/apiSettingsSync';
import type { Message, QrnData } from '../../../lib/chatTypes';
import { MANUAL_REFRESH_EVENT } from '../../../hooks/manualRefresh';
import { storedQrnData } from '../../../lib/qrnBlock';
import { chatDefaults, useChatStore } from '../../../store/chatStore';
import { connectSettingsServices, useSettingsStore } from '../../../store/settingsStore';
import { renderAt, resetSettings } from '../../../test/view';
import { CompressionBadge } from './CompressionBadge';
import { ConversationSavingsBar } from './ConversationSavingsBar';
import { CostComparison } from './CostComparison';
import { EnvironmentSavingsBar } from './EnvironmentSavingsBar';
import { OrvaModeBanner } from './OrvaModeBanner';
import { QrnBadge } from './QrnBadge';
import { QrnPanel } from './QrnPanel';
import { RecallBadge } from './RecallBadge';
import { ReplyWidgets } from './ReplyWidgets';
import { RoutedModelLine } from './RoutedModelLine';
import { SavingsBox, type SavingsBoxProps } from './SavingsBox';
import { widgetSources, type EnvironmentFigures } from './widgetSources';

const original = { ...widgetSources };
let seq = 0;
const message = (fields: Partial<Message>): Message => ({
  id: `m${++seq}`,
  convId: 'c1',
  role: 'assistant',
  content: '',
  ts: '2026-12-16T10:00:00Z',
  ...fields,
});
const qrn = (fields: Partial<QrnData>): QrnData => ({
  confidence: 92,
  level: 'verified',
  sources: [],
  alignment: 'passed',
  alignmentChecks: [],
  processId: '',
  processSteps: [],
  sourceCount: 0,
  ...fields,
});

beforeEach(() => {
  resetSettings({ apiMode: 'orva-credits', useProxy: true, language: 'en', currency: 'usd' });
  connectSettingsServices();
  useChatStore.setState(chatDefaults());
});
afterEach(() => {
  Object.assign(widgetSources, original);
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('the conversation savings line', () => {
  it('in own-key mode without the proxy shows only the warning, and its button switches to credits, on the account too', async () => {
    resetSettings({ apiMode: 'own-key', useProxy: false });
    const change = vi.spyOn(apiSettingsSync, 'changeApiMode');
    useChatStore.setState({ messages: [message({ tokensSaved: 500 })] });
    renderAt('/chat', <ConversationSavingsBar />);
    const line = screen.getByTestId('conversation-savings');
    expect(line).toHaveTextContent(/^Direct mode \(no savings\)Turn on the proxy$/);
    await userEvent.setup().click(screen.getByRole('button', { name: 'Turn on the proxy' }));
    expect(change).toHaveBeenCalledWith('orva-credits');
    expect(useSettingsStore.getState().apiMode).toBe('orva-credits');
    expect(screen.getByTestId('conversation-savings')).toHaveTextContent('+500 tokens saved in this conversation');
  });

  const twoReplies = () =>
    useChatStore.setState({
      activeConversationId: 'c1',
      messages: [
        message({ originalTokens: 1000, compressedTokens: 400, customerCharge: 0.01, listpriceUsd: 0.03, customerSavings: 0.015 }),
        message({ tokensSaved: 700, customerCharge: 0.01, listpriceUsd: 0.03, customerSavings: 0.005 }),
        message({ convId: 'other', tokensSaved: 99_999, customerSavings: 5 }),
      ],
    });

  it('counts tokens, money and the multiplier of the active conversation only', () => {
    twoReplies();
    renderAt('/chat', <ConversationSavingsBar />);
    expect(screen.getByTestId('conversation-savings')).toHaveTextContent(
      '+1,300 tokens saved in this conversation·$0.020000 saved in this conversation·3.00× longer conversations for the same price',
    );
    expect(screen.getByTestId('savings-multiplier')).toHaveAttribute('title', 'How many times further your money goes with TRELM than without it');
  });

  // The tokens and the multiplier in the language's own marks; the money keeps its fixed form.
  it.each([
    ['en', '+1,300', '$0.020000', '3.00×'],
    ['nb', '+1\u00a0300', '$0.020000', '3,00×'],
  ] as const)('writes its figures in %s as %s, %s and %s', (language, tokens, money, multiplier) => {
    act(() => useSettingsStore.getState().setLanguage(language));
    twoReplies();
    renderAt('/chat', <ConversationSavingsBar />);
    const line = screen.getByTestId('conversation-savings').textContent ?? '';
    expect(line.startsWith(tokens + ' ')).toBe(true);
    expect(line).toContain(money);
    expect(screen.getByTestId('savings-multiplier').textContent?.startsWith(multiplier + ' ')).toBe(true);
  });

  it('shows no multiplier without a charge', () => {
    useChatStore.setState({ messages: [message({ grossSavings: 0.5, listpriceUsd: 0.03 })] });
    renderAt('/chat', <ConversationSavingsBar />);
    expect(screen.getByTestId('conversation-savings')).toHaveTextContent('+0 tokens saved in this conversation·$0.500000 saved in this conversation');
    expect(screen.queryByTestId('savings-multiplier')).toBeNull();
  });
});

describe('the environment bar', () => {
  const figures: EnvironmentFigures = { energyKwh: 0.12345, waterLiters: 2.5, co2Kg: 0.01234, gpuHours: 0.001, totalTokensUsed: 5000 };
  const values = () => ['energy', 'water', 'co2', 'cpu'].map((id) => screen.getByTestId(`env-${id}`).textContent);

  it('shows kWh and litres with 3 decimals, grams and seconds with 1, and the tooltips', async () => {
    widgetSources.loadEnvironment = vi.fn().mockResolvedValue(figures);
    renderAt('/chat', <EnvironmentSavingsBar />);
    await screen.findByText('0.123');
    expect(values()).toEqual(['0.123kWh', '2.500L', '12.3g', '3.6s']);
    expect(screen.getByTestId('environment-savings')).toHaveTextContent(/^Total saved:/);
    expect(screen.getByTestId('env-co2')).toHaveAttribute('title', 'CO₂: 12.3 g saved (total saved)');
  });

  it.each([
    ['no snapshot', () => Promise.reject(new Error('offline'))],
    ['no tokens used', () => Promise.resolve({ ...figures, totalTokensUsed: 0 })],
  ])('shows dashes with %s', async (_case, load) => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    widgetSources.loadEnvironment = vi.fn(load);
    renderAt('/chat', <EnvironmentSavingsBar />);
    await act(async () => undefined);
    expect(values()).toEqual(['—kWh', '—L', '—g', '—s']);
  });

  it('reloads 1.2 s after the message count settles, a newer change restarting the wait, and at a manual refresh; a failed load keeps the figures', async () => {
    vi.useFakeTimers();
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const load = vi.fn().mockResolvedValue(figures);
    widgetSources.loadEnvironment = load;
    renderAt('/chat', <EnvironmentSavingsBar />);
    await act(async () => undefined);
    expect(load).toHaveBeenCalledTimes(1);

    act(() => useChatStore.setState({ messages: [message({})] }));
    await act(async () => vi.advanceTimersByTime(1000));
    act(() => useChatStore.setState({ messages: [message({}), message({})] }));
    await act(async () => vi.advanceTimersByTime(1000));
    expect(load).toHaveBeenCalledTimes(1);
    await act(async () => vi.advanceTimersByTime(200));
    expect(load).toHaveBeenCalledTimes(2);

    load.mockRejectedValue(new Error('down'));
    await act(async () => window.dispatchEvent(new Event(MANUAL_REFRESH_EVENT)));
    expect(load).toHaveBeenCalledTimes(3);
    expect(values()[0]).toBe('0.123kWh');

    act(() => useChatStore.setState({ messages: [] }));
    await act(async () => vi.advanceTimersByTime(5000));
    expect(load).toHaveBeenCalledTimes(3);
  });
});

describe('the compression badge', () => {
  it.each([
    [{ compressionRatio: 0.42, originalTokens: 1000, compressedTokens: 580 }, '1,000 → 580 tokensvia O(1) indexing42%', 'bg-orva-warning'],
    [{ compressionRatio: 42 }, 'via O(1) indexing42%', 'bg-orva-warning'],
    [{ compressionRatio: 1 }, 'via O(1) indexing99%', 'bg-orva-success'],
    [{ compressionRatio: 0.1, originalTokens: 10 }, 'via O(1) indexing10%', 'bg-orva-accent'],
  ])('%j shows %s', (props, text, colour) => {
    renderAt('/chat', <CompressionBadge {...props} />);
    expect(screen.getByTestId('compression-badge')).toHaveTextContent(text);
    const bar = screen.getByTestId('compression-bar');
    expect(bar).toHaveClass(colour);
    expect(bar.style.width).toBe(screen.getByTestId('compression-percent').textContent);
  });

  it.each([[undefined], [0], [-0.5]])('shows nothing for the ratio %j', (compressionRatio) => {
    renderAt('/chat', <CompressionBadge compressionRatio={compressionRatio} originalTokens={10} compressedTokens={5} />);
    expect(screen.queryByTestId('compression-badge')).toBeNull();
  });
});

describe('the savings box', () => {
  const open = async (props: SavingsBoxProps) => {
    renderAt('/chat', <SavingsBox {...props} />);
    await userEvent.setup().click(screen.getByTestId('savings-toggle'));
    return screen.getByTestId('savings-details');
  };
  const lines = (details: HTMLElement) => within(details).queryAllByTestId(/^savings-/).map((el) => el.textContent);

  it('for a credit customer: the charge, the tier, every line under its condition', async () => {
    const details = await open({
      customerType: 'credit',
      customerCharge: 0.01,
      listpriceUsd: 0.03,
      enterpriseDiscountPctApplied: 12.6,
      tokensSaved: 900,
      tokensSavedCustomer: 540,
      tokensSavedOrvaco: 360,
      grossSavings: 0.02,
      customerSavings: 0.012,
      orvacoProfit: 0.008,
      bonusBurn: 0.004,
      balanceAfter: 4.5,
      tier: 'premium',
    });
    expect(screen.getByTestId('savings-toggle')).toHaveTextContent(/^Charged\$0\.010000premium/);
    expect(screen.getByTestId('savings-tier')).toHaveAttribute('data-tone', 'warning');
    expect(screen.getByTestId('savings-discount')).toHaveAttribute('title', 'Enterprise discount applied to this answer');
    expect(lines(details)).toEqual([
      'List priceEnterprise −13%$0.030000',
      'Enterprise −13%',
      'Tokens saved (you / OrvaCo)540 / 360',
      'Gross savings$0.020000',
      'Your savings$0.012000',
      'OrvaCo share (accrued)$0.008000',
      'Charged$0.010000',
      'Covered by bonus−$0.004000',
      'Debited from balance$0.006000',
      'Balance after$4.5000',
    ]);
  });

  it('for an api customer: the savings as summary, paid directly, the invoice note, no bonus or balance', async () => {
    const details = await open({ customerType: 'api', customerCharge: 0.01, customerSavings: 0.03, orvacoProfit: 0.02, bonusBurn: 1, balanceAfter: 3 });
    expect(screen.getByTestId('savings-summary')).toHaveTextContent('$0.030000');
    expect(screen.getByTestId('savings-toggle')).toHaveTextContent(/^Your savings/);
    expect(lines(details)).toEqual([
      'Your savings$0.030000',
      'OrvaCo share (accrued)$0.020000',
      'ChargedPaid provider directly',
      "OrvaCo's share is added to your next invoice.",
    ]);
  });

  it('the bonus never debits below 0', async () => {
    const details = await open({ customerCharge: 0.01, bonusBurn: 0.05 });
    expect(within(details).getByTestId('savings-debited')).toHaveTextContent('$0.000000');
  });

  it('the older form: you saved without minus with', async () => {
    const details = await open({ costWithOrva: 0.01, costWithoutOrva: 0.04 });
    expect(screen.getByTestId('savings-toggle')).toHaveTextContent(/^You saved\$0\.030000/);
    expect(lines(details)).toEqual(['Without OrvaCo$0.040000', 'With OrvaCo$0.010000', 'Gross savings$0.030000']);
  });

  it.each([
    ['with above without', { costWithOrva: 0.05, costWithoutOrva: 0.04 }],
    ['no cost fields', { tokensSaved: 10 }],
    ['only zero money', { customerCharge: 0, grossSavings: 0 }],
  ])('shows nothing: %s', (_case, props) => {
    renderAt('/chat', <SavingsBox {...props} />);
    expect(screen.queryByTestId('savings-box')).toBeNull();
  });

  it.each([
    ['standard', 'accent'],
    ['mystery', 'neutral'],
  ])('the tier %s has the %s tone', (tier, tone) => {
    renderAt('/chat', <SavingsBox customerCharge={0.01} tier={tier} />);
    expect(screen.getByTestId('savings-tier')).toHaveAttribute('data-tone', tone);
  });
});

describe('the own-key estimate', () => {
  const turn = (question: string, answer: string) => {
    const q = message({ role: 'user', content: question });
    const a = message({ content: answer });
    useChatStore.setState({ messages: [message({ role: 'user', content: 'x'.repeat(40) }), q, a], selectedModelId: 'gpt-4o' });
    return a;
  };
  beforeEach(() => {
    resetSettings({ apiMode: 'own-key', useProxy: false });
    widgetSources.loadCompressionRatioDefault = vi.fn().mockResolvedValue(0.91);
    widgetSources.modelPrices = (id) => (id === 'gpt-4o' ? { inputPricePer1k: 0.005, outputPricePer1k: 0.015 } : null);
  });

  it('estimates from the nearest question and the reply at the selected model', async () => {
    const a = turn('q'.repeat(400), 'a'.repeat(800));
    renderAt('/chat', <CostComparison messageId={a.id} />);
    expect(await screen.findByTestId('cost-comparison')).toHaveTextContent('Without OrvaCo$0.003500/With OrvaCo$0.003045~');
    expect(screen.getByText('~')).toHaveAttribute('title', 'Estimate from list prices; the actual charge may differ.');
  });

  it.each([
    ['in proxy mode', () => resetSettings({ apiMode: 'own-key', useProxy: true })],
    ['with an unknown model', () => useChatStore.setState({ selectedModelId: 'gone' })],
    ['before the ratio is known', () => (widgetSources.loadCompressionRatioDefault = () => new Promise(() => undefined))],
  ])('shows nothing %s', async (_case, change) => {
    const a = turn('q'.repeat(400), 'a'.repeat(800));
    change();
    renderAt('/chat', <CostComparison messageId={a.id} />);
    await act(async () => undefined);
    expect(screen.queryByTestId('cost-comparison')).toBeNull();
  });

  it('shows nothing for a user message or a reply without a question before it', async () => {
    const lone = message({ content: 'a'.repeat(80) });
    const q = message({ role: 'user', content: 'hi' });
    useChatStore.setState({ messages: [lone, q], selectedModelId: 'gpt-4o' });
    renderAt('/chat', (
      <>
        <CostComparison messageId={lone.id} />
        <CostComparison messageId={q.id} />
        <CostComparison messageId="missing" />
      </>
    ));
    await act(async () => undefined);
    expect(screen.queryByTestId('cost-comparison')).toBeNull();
  });
});

describe('the billing-mode banner', () => {
  it.each([
    [{ mode: 'passive', firstTurn: true }, 'First turn', 'No prior context to compress yet — TRELM starts saving tokens from turn 2.'],
    [{ mode: 'passive' }, 'Passive — no fee', 'TRELM could not save tokens on this call. You paid provider cost only.'],
    [{ mode: 'passthrough' }, 'Passthrough', 'This call did not go through TRELM optimization.'],
    [
      { mode: 'degraded', degradedReason: '  ledger timeout \n' },
      'Billing infrastructure error',
      'Cost calculation failed — this turn was not billed. Underlying cause logged on the server.\nledger timeout',
    ],
    [{ mode: 'degraded', degradedReason: '   ' }, 'Billing infrastructure error', 'Cost calculation failed — this turn was not billed. Underlying cause logged on the server.'],
  ] as const)('%j: badge %s opens its body', async (props, badge, body) => {
    renderAt('/chat', <OrvaModeBanner {...props} />);
    await userEvent.setup().click(screen.getByRole('button', { name: badge }));
    expect(screen.getByTestId('orva-mode-body').textContent).toBe(body);
  });

  it('an estimated balance shows its badge whatever the mode and has no body; a normal reply shows nothing', async () => {
    const view = renderAt('/chat', <OrvaModeBanner mode="degraded" balanceEstimated />);
    await userEvent.setup().click(screen.getByRole('button', { name: 'Balance estimated — server sync pending' }));
    expect(screen.queryByTestId('orva-mode-body')).toBeNull();
    view.rerender(<OrvaModeBanner mode="normal" />);
    expect(screen.queryByTestId('orva-mode-banner')).toBeNull();
  });
});

describe('the routed model line', () => {
  it.each([
    [{ modelUsed: 'gpt-4o', routingReason: 'cheaper for short prompts' }, 'gpt-4o— cheaper for short prompts'],
    [{ modelUsed: 'gpt-4o' }, 'gpt-4o'],
  ])('%j', (props, text) => {
    renderAt('/chat', <RoutedModelLine {...props} />);
    expect(screen.getByTestId('routed-model')).toHaveTextContent(text);
  });

  it('shows nothing without a model', () => {
    renderAt('/chat', <RoutedModelLine routingReason="x" />);
    expect(screen.queryByTestId('routed-model')).toBeNull();
  });
});

describe('the recall badge', () => {
  const openRecall = async (props: Parameters<typeof RecallBadge>[0]) => {
    renderAt('/chat', <RecallBadge {...props} />);
    await userEvent.setup().click(screen.getByTestId('recall-toggle'));
    return screen.getByTestId('recall-popover');
  };

  it.each([
    [1, '🧠 Recall: 1 memory'],
    [3, '🧠 Recall: 3 memories'],
  ])('a count of %d reads %s', (recallCount, text) => {
    renderAt('/chat', <RecallBadge recallCount={recallCount} convId="c1" />);
    expect(screen.getByTestId('recall-toggle')).toHaveTextContent(text);
    expect(screen.getByTestId('recall-toggle')).toHaveAttribute('title', 'Click to see which memories TRELM used');
  });

  it('a count of 3 with one source shows one card and the 2-of-3 note, then closes', async () => {
    const popover = await openRecall({
      recallCount: 3,
      convId: 'c1',
      recallSources: [{ snippet: 'line one\nline two', turnNumber: 4, score: 0.876, ts: '2026-03-05T12:00:00Z' }],
    });
    expect(within(popover).getByRole('heading')).toHaveTextContent('Recalled memories');
    expect(within(popover).getAllByTestId('recall-card')).toHaveLength(1);
    expect(within(popover).getByTestId('recall-card-meta')).toHaveTextContent('#1 from turn 4 · 88% match · Mar 5, 2026');
    expect(within(popover).getByText(/line one/).textContent).toBe('line one\nline two');
    expect(within(popover).getByTestId('recall-missing')).toHaveTextContent('2 of 3 memories are internal references without stored text.');
    await userEvent.setup().click(within(popover).getByRole('button', { name: 'Close' }));
    expect(screen.queryByTestId('recall-popover')).toBeNull();
  });

  it('scrolls its popover into full view as it opens', async () => {
    const reveal = vi.spyOn(Element.prototype, 'scrollIntoView');
    const popover = await openRecall({ recallCount: 1, convId: 'c1' });
    expect(reveal.mock.contexts).toEqual([popover]);
    expect(reveal).toHaveBeenCalledWith({ block: 'nearest' });
  });

  it('a card without turn, score or a readable time shows only its number', async () => {
    const popover = await openRecall({ recallCount: 1, convId: 'c1', recallSources: [{ snippet: 's', ts: 'not a time' }] });
    expect(within(popover).getByTestId('recall-card-meta').textContent).toBe('#1');
    expect(within(popover).queryByTestId('recall-missing')).toBeNull();
  });

  it('without sources: the keywords as chips, shown as text, and the external-source note', async () => {
    const popover = await openRecall({ recallCount: 2, convId: 'c1', recallKeywords: ['<b>budget</b>', 'q3'] });
    expect(within(popover).getByRole('heading')).toHaveTextContent('🧠 Recall: 2 memories');
    expect(within(popover).getAllByTestId('recall-keyword').map((k) => k.textContent)).toEqual(['<b>budget</b>', 'q3']);
    expect(popover.querySelector('b')).toBeNull();
    expect(popover).toHaveTextContent('The memory comes from context stored by TRELM');
  });

  it('without sources or keywords: the no-keywords note', async () => {
    const popover = await openRecall({ recallCount: 1, convId: 'c1' });
    expect(popover).toHaveTextContent('TRELM recalled earlier context, but no keywords were reported.');
  });

  it('shows nothing for a count of 0', () => {
    renderAt('/chat', <RecallBadge recallCount={0} recallKeywords={['x']} convId="c1" />);
    expect(screen.queryByTestId('recall-badge')).toBeNull();
  });
});

describe('the trust badge', () => {
  it.each([
    [90, 'Verified', '#3fb950'],
    [89, 'High Trust', '#00b4d8'],
    [40, 'Medium Trust', '#d29922'],
    [39, 'Low Trust', '#f85149'],
  ])('confidence %d shows %s in its colour', (confidence, text, colour) => {
    renderAt('/chat', <QrnBadge qrnData={qrn({ confidence })} />);
    const badge = screen.getByTestId('qrn-toggle');
    expect(badge).toHaveTextContent(`🔒 ${text}`);
    expect(badge).toHaveAttribute('title', 'Click for trust details');
    expect(badge.style.color).toBe(colour);
    expect(badge.style.backgroundColor).toBe(`${colour}20`);
  });

  it('shows nothing at confidence 0', () => {
    renderAt('/chat', <QrnBadge qrnData={qrn({ confidence: 0 })} />);
    expect(screen.queryByTestId('qrn-badge')).toBeNull();
  });

  it('opens the panel as a popover on a click, scrolled into full view, and closes it from the header or the footer', async () => {
    const user = userEvent.setup();
    const reveal = vi.spyOn(Element.prototype, 'scrollIntoView');
    renderAt('/chat', <QrnBadge qrnData={qrn({})} />);
    expect(screen.queryByTestId('qrn-panel')).toBeNull();
    expect(screen.getByTestId('qrn-badge')).toHaveAttribute('data-layout', 'popover');
    for (const close of ['qrn-close', 'qrn-close-link']) {
      await user.click(screen.getByTestId('qrn-toggle'));
      expect(screen.getByTestId('qrn-panel')).toBeInTheDocument();
      expect(reveal.mock.contexts.at(-1)).toBe(screen.getByTestId('qrn-panel').parentElement);
      expect(reveal).toHaveBeenLastCalledWith({ block: 'nearest' });
      await user.click(screen.getByTestId(close));
      expect(screen.queryByTestId('qrn-panel')).toBeNull();
    }
  });

  it('opens the panel of a block stored by an older program, without its lists', async () => {
    const user = userEvent.setup();
    const stored = storedQrnData(JSON.parse('{"confidence":87,"alignment":"passed"}'));
    renderAt('/chat', <QrnBadge qrnData={stored!} />);
    await user.click(screen.getByTestId('qrn-toggle'));
    expect(screen.getByTestId('qrn-panel')).toHaveTextContent('87% — High Trust');
  });

  it('in demo mode starts open and inline', () => {
    resetSettings({ demoMode: true });
    renderAt('/chat', <QrnBadge qrnData={qrn({})} />);
    expect(screen.getByTestId('qrn-badge')).toHaveAttribute('data-layout', 'inline');
    expect(screen.getByTestId('qrn-panel')).toBeInTheDocument();
  });
});

describe('the trust panel', () => {
  const panel = (data: Partial<QrnData>, extra: { modelUsed?: string; recallCount?: number; recallKeywords?: string[] } = {}) => {
    renderAt('/chat', <QrnPanel qrnData={qrn(data)} onClose={() => undefined} {...extra} />);
    return screen.getByTestId('qrn-panel');
  };

  it('shows the answering model, the confidence and its bar, the checks and the process', () => {
    panel(
      {
        confidence: 92,
        source: 'claude-3-5-sonnet',
        compliance: 'ok',
        alignment: 'failed',
        alignmentChecks: [
          { name: 'confabulation', status: 'passed', value: 0.034 },
          { name: 'topic_drift', status: 'flagged' },
          { name: 'custom_rule_x', status: 'failed', value: 1 },
          { name: 'injection', status: 'unknown' as 'passed' },
        ],
        processSteps: ['retrieve_context', 'score'],
      },
      { modelUsed: 'gpt-4o' },
    );
    expect(screen.getByTestId('qrn-answer-from')).toHaveTextContent('Anthropic / Claude 3-5 Sonnet');
    expect(screen.getByTestId('qrn-confidence')).toHaveTextContent('92% — Verified');
    expect(screen.getByTestId('qrn-bar').style.width).toBe('92%');
    expect(screen.getByTestId('qrn-compliance')).toHaveTextContent('Compliance checks passed');
    const checks = screen.getAllByTestId('qrn-check');
    expect(checks.map((c) => c.textContent)).toEqual(['Confabulation3%', 'Topic drift', 'custom rule x100%', 'Prompt injection']);
    expect(checks.map((c) => c.querySelector('[data-icon]')?.getAttribute('data-icon'))).toEqual(['passed', 'flagged', 'failed', 'neutral']);
    expect(screen.getAllByTestId('qrn-step').map((s) => s.textContent)).toEqual(['retrieve context', 'score']);
  });

  it('keeps the bar within 100 % and falls back to the reply model', () => {
    panel({ confidence: 180 }, { modelUsed: 'acme/thing' });
    expect(screen.getByTestId('qrn-bar').style.width).toBe('100%');
    expect(screen.getByTestId('qrn-answer-from')).toHaveTextContent('acme / thing');
  });

  it('shows no alignment-failed verdict when nothing was evaluated', () => {
    panel({ alignment: 'failed', sourceCount: 0 });
    expect(screen.getByTestId('qrn-compliance')).toHaveTextContent('Not evaluated');
  });

  it('links only http and https sources, in a new window without opener or referrer, and shows every text as text', () => {
    const el = panel({
      sourcesStatus: 'validated',
      sources: [
        { type: 'web', url: 'https://example.org/a', title: '<img src=x onerror=alert(1)>Report' },
        { type: 'citation', url: 'http://example.org/b' },
        { type: 'document', url: 'javascript:alert(1)', title: 'Bad' },
        { type: 'recall', turn: 3, keywords: ['tax', 'q3'] },
        { type: 'pinned_fact', category: 'company', value: 'Acme AS' },
        { type: 'document' },
        { type: 'mystery' },
      ],
    });
    const links = screen.getAllByTestId('qrn-source-link');
    expect(links.map((a) => [a.getAttribute('href'), a.getAttribute('target'), a.getAttribute('rel'), a.textContent])).toEqual([
      ['https://example.org/a', '_blank', 'noopener noreferrer', '<img src=x onerror=alert(1)>Report'],
      ['http://example.org/b', '_blank', 'noopener noreferrer', 'http://example.org/b'],
    ]);
    expect(el.querySelector('img')).toBeNull();
    expect(screen.getAllByTestId('qrn-source-text').map((s) => s.textContent)).toEqual([
      'javascript:alert(1)',
      'Recalled from turn 3 (tax, q3)',
      'Pinned fact: company Acme AS',
      'Document',
      'Sources',
    ]);
    expect(screen.getByTestId('qrn-sources-validated')).toHaveTextContent('Sources validated');
  });

  it.each([
    [{ dataSource: 'training-data' }, { recallKeywords: ['a'] }, ['The model\'s own knowledge'], null],
    [
      { dataSource: 'trelm-memory', dataSourceBreakdown: { trelm_pct: 70, training_pct: 30 } },
      { recallKeywords: ['budget', 'q3'] },
      ['TRELM memory', 'TRELM 70% / training data 30%'],
      'Matched on: budget, q3',
    ],
    [{ dataSource: 'mixed', dataSourceLabel: 'Your files and the model' }, {}, ['Your files and the model'], null],
    [{}, { recallCount: 2, recallKeywords: ['k'] }, ['TRELM memory (2)'], 'Matched on: k'],
    [{}, {}, ['The model\'s own knowledge'], null],
  ] as const)('data from %j with %j', (data, extra, texts, matched) => {
    panel(data as Partial<QrnData>, extra as { recallCount?: number; recallKeywords?: string[] });
    const shown = [screen.getByTestId('qrn-data-source').textContent, screen.queryByTestId('qrn-breakdown')?.textContent].filter(Boolean);
    expect(shown).toEqual(texts);
    expect(screen.queryByTestId('qrn-matched-on')?.textContent ?? null).toBe(matched);
  });
});

describe('a reply with every widget', () => {
  it('shows them in order, and no recall badge on a first turn', () => {
    const reply = message({
      recallCount: 2,
      compressionRatio: 0.5,
      customerCharge: 0.01,
      mode: 'passive',
      modelUsed: 'gpt-4o',
      qrnData: qrn({}),
    });
    const view = renderAt('/chat', <ReplyWidgets message={reply} />);
    const order = () => Array.from(screen.getByTestId('reply-widgets').children).map((c) => c.getAttribute('data-testid'));
    expect(order()).toEqual(['recall-badge', 'compression-badge', 'savings-box', 'orva-mode-banner', 'routed-model', 'qrn-badge']);
    view.rerender(<ReplyWidgets message={{ ...reply, firstTurn: true }} />);
    expect(order()[0]).toBe('compression-badge');
  });
});
