// The lab's shared helpers: columns, percentages, the abortable pause, the
// model choice, the reading of the proxy's headers, and one turn and the
// credentials against the stand-in's proxy.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { buildConfig } from '../buildConfig';
import { useAccountStandin } from '../test/accountFixture';
import { labPage, PROXY_CHAT, proxyTurn, scriptTurns } from '../test/labPage';
import { pad, pct, pickTestModel, bindLabModelSource, readOrvaTurnFields, sleep, type LabModel } from './helpers';

const fx = useAccountStandin();
const proxy = `https://${buildConfig.OVD_PROXY_HOST}`;

describe('pad and pct', () => {
  it.each([
    ['ab', 4, false, 'ab  '],
    ['ab', 4, true, '  ab'],
    [42, 5, true, '   42'],
    ['toolong', 3, true, 'toolong'],
    ['', 0, false, ''],
  ] as const)('pad(%j, %i, %s) is %j', (value, width, right, expected) => {
    expect(pad(value, width, right)).toBe(expected);
  });

  it.each([
    [0.3, undefined, '30.0%'],
    [0.12345, 2, '12.35%'],
    [1, 0, '100%'],
    [0, undefined, '0.0%'],
  ] as const)('pct(%d, %s) is %j', (ratio, decimals, expected) => {
    expect(pct(ratio, decimals)).toBe(expected);
  });
});

describe('sleep', () => {
  afterEach(() => vi.useRealTimers());

  it('completes after the time and stops listening; fails with "Cancelled" at once when set before or during', async () => {
    vi.useFakeTimers();
    const controller = new AbortController();
    const removed = vi.spyOn(controller.signal, 'removeEventListener');
    let done = false;
    const waiting = sleep(800, controller.signal).then(() => (done = true));
    await vi.advanceTimersByTimeAsync(799);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await waiting;
    expect(removed).toHaveBeenCalledWith('abort', expect.any(Function));

    const during = sleep(10_000, controller.signal);
    controller.abort();
    await expect(during).rejects.toThrow('Cancelled');
    expect(vi.getTimerCount(), 'the timer is cleared').toBe(0);
    await expect(sleep(1, controller.signal)).rejects.toThrow('Cancelled');
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('pickTestModel', () => {
  afterEach(() => bindLabModelSource(null));
  const a: LabModel = { id: 'a', name: 'A', tier: 'premium', inputPricePer1k: 0.01 };
  const b: LabModel = { id: 'b', name: 'B', tier: 'budget', inputPricePer1k: 0.001 };
  const c: LabModel = { id: 'c', name: 'C', tier: 'fast', inputPricePer1k: 0.001 };
  const failing = async () => {
    throw new Error('catalogue down');
  };

  it.each([
    ['an override is used trimmed', '  my-model ', [a, b], async () => 'orva-default', 'my-model'],
    ['the first fast or budget model', '', [a, b, c], async () => 'orva-default', 'b'],
    ['else the first model', '   ', [a], async () => 'orva-default', 'a'],
    ["no models: the proxy's catalogue default", undefined, [], async () => 'orva-default', 'orva-default'],
    ['no default', undefined, [], async () => null, 'gpt-4o-mini'],
    ['a failing catalogue counts as none', undefined, [], failing, 'gpt-4o-mini'],
  ])('%s', async (_case, override, available, getDefault, expected) => {
    bindLabModelSource({ getAvailableModels: () => available, getDefaultModelForProvider: getDefault });
    expect(await pickTestModel(override)).toBe(expected);
  });
});

describe('readOrvaTurnFields', () => {
  it('reads the first spelling present and not empty, integers and decimals by their leading number', () => {
    expect(
      readOrvaTurnFields({
        'x-orva-original-tokens': '',
        'x-orva-tokens-original': '1000',
        'x-orva-compressed-tokens': '400.9',
        'x-orva-tokens-saved': '600 tokens',
        'x-orva-compression-ratio': '0.6',
        'x-orva-memories-recalled': '3',
        'x-orva-customer-charge': '0.00012',
        'x-orva-gross-savings-usd': '1e-3',
        'x-orva-savings-to-customer': '0.0006',
        'x-orva-orvaco-profit-usd': 'n/a',
        'x-orva-orvaco-profit': '0.0004',
        'x-orva-cost-basis-listprice': '0.002',
        'x-orva-tier': 'pro',
        'x-request-id': 'req-9',
        'x-orva-trelm-latency-ms': '12.7',
        'x-orva-trelm-oracle-size': '17',
        'x-orva-trelm-pinned-facts': '4',
        'x-orva-trelm-memory-kb': '256',
        'x-orva-bypassed': 'TRUE',
      }),
    ).toEqual({
      originalTokens: 1000,
      compressedTokens: 400,
      tokensSaved: 600,
      compressionRatio: 0.6,
      recallCount: 3,
      customerCharge: 0.00012,
      grossSavings: 0.001,
      customerSavings: 0.0006,
      // The first spelling present is read; a value without a number counts as absent.
      orvacoProfit: 0,
      listpriceUsd: 0.002,
      tier: 'pro',
      requestId: 'req-9',
      trelmLatencyMs: 12,
      oracleSize: 17,
      pinnedFacts: 4,
      memoryKb: 256,
      bypassed: true,
    });
  });

  it.each([
    [{}, false],
    [{ 'x-orva-bypassed': 'yes' }, false],
    [{ 'x-orva-bypassed': 'True' }, true],
    [{ 'x-orva-bypassed': ' true' }, false],
  ])('bypassed for %j is %s', (headers, expected) => {
    const fields = readOrvaTurnFields(headers);
    expect(fields.bypassed).toBe(expected);
    if (Object.keys(headers).length === 0) expect(fields).toMatchObject({ originalTokens: 0, tier: '', requestId: '', customerCharge: 0 });
  });
});

describe('sendTurn against the proxy', () => {
  const history = [
    { role: 'system' as const, content: 'be brief' },
    { role: 'user' as const, content: 'hello' },
  ];

  it('posts the model and whole history with the extra headers last, and yields reply, lower-cased headers and fields', async () => {
    const page = await labPage(fx);
    const { apiKey, baseURL } = await page.helpers.resolveOrvaCreds();
    expect(baseURL).toBe(proxy);
    await scriptTurns(fx.standin, [
      proxyTurn('hi there', { 'X-Orva-Tokens-Original': '1000', 'X-Orva-Tokens-Compressed': '400', 'X-Orva-Tokens-Saved': '600', 'X-Orva-Bypassed': 'true' }),
    ]);
    const r = await page.helpers.sendTurn(baseURL, apiKey, history, 'gpt-x', { 'X-Orva-Bypass': 'true', 'X-Client-Id': 'lab-override' });
    expect(r).toMatchObject({ reply: 'hi there', status: 200 });
    expect(r.headers['x-orva-tokens-original']).toBe('1000');
    expect(r.orva).toMatchObject({ originalTokens: 1000, compressedTokens: 400, tokensSaved: 600, bypassed: true });
    expect(r.latencyMs).toBeGreaterThanOrEqual(0);
    const [request] = await fx.standin.requests(PROXY_CHAT);
    expect(request!.json).toEqual({ model: 'gpt-x', messages: history });
    expect(request!.headers).toMatchObject({ 'x-orva-key': apiKey, 'x-orva-bypass': 'true', 'x-client-id': 'lab-override' });
    expect(fx.lines.filter((l) => l.text.startsWith('[helpers]'))).toEqual([]);
  });

  it.each([
    ['1000 = 400 + 599 is within one token', { 'x-orva-original-tokens': '1000', 'x-orva-compressed-tokens': '400', 'x-orva-tokens-saved': '599' }, null],
    [
      '1000 ≠ 400 + 598 warns',
      { 'x-orva-original-tokens': '1000', 'x-orva-compressed-tokens': '400', 'x-orva-tokens-saved': '598' },
      '[helpers] header invariant failed: original=1000 ≠ compressed=400 + saved=598',
    ],
    ['no original tokens: not checked', { 'x-orva-compressed-tokens': '400', 'x-orva-tokens-saved': '5' }, null],
  ])('the header invariant: %s, and the turn succeeds', async (_case, headers, warning) => {
    const page = await labPage(fx);
    const { apiKey, baseURL } = await page.helpers.resolveOrvaCreds();
    await scriptTurns(fx.standin, [proxyTurn('ok', headers)]);
    await expect(page.helpers.sendTurn(baseURL, apiKey, history, 'm')).resolves.toMatchObject({ reply: 'ok' });
    const warnings = fx.lines.filter((l) => l.text.startsWith('[helpers]')).map((l) => l.text);
    expect(warnings).toEqual(warning ? [warning] : []);
  });

  it('fails a 429 with "HTTP 429: " and 200 characters of the JSON body; a set signal sends nothing', async () => {
    const page = await labPage(fx);
    const { apiKey, baseURL } = await page.helpers.resolveOrvaCreds();
    const body = { error: { code: 'rate_limited', message: 'x'.repeat(300) } };
    await scriptTurns(fx.standin, [{ status: 429, json: body }, { status: 500, json: { error: 'boom' } }]);
    await expect(page.helpers.sendTurn(baseURL, apiKey, history, 'm')).rejects.toThrow(`HTTP 429: ${JSON.stringify(body).slice(0, 200)}`);
    await expect(page.helpers.sendTurn(baseURL, apiKey, history, 'm')).rejects.toThrow('HTTP 500: {"error":"boom"}');
    const controller = new AbortController();
    controller.abort();
    await expect(page.helpers.sendTurn(baseURL, apiKey, history, 'm', {}, controller.signal)).rejects.toThrow('Cancelled');
    expect(await fx.standin.requests(PROXY_CHAT)).toHaveLength(2);
  });
});

describe('resolveOrvaCreds', () => {
  it('takes the store key, else the credential, else fails naming the account site; the empty endpoint is the default', async () => {
    const page = await labPage(fx);
    const stored = (await fx.standin.state()).orva_key!;
    page.store.setState({ orvaApiKey: 'orva_store_key', orvaEndpoint: '' });
    expect(await page.helpers.resolveOrvaCreds()).toEqual({ baseURL: buildConfig.OVD_DEFAULT_PROXY_URL, apiKey: 'orva_store_key' });
    page.store.setState({ orvaApiKey: '' });
    expect((await page.helpers.resolveOrvaCreds()).apiKey).toBe(stored);
    await page.keyring.delete('ORVA_API_KEY');
    await expect(page.helpers.resolveOrvaCreds()).rejects.toThrow(`ORVA_API_KEY missing — sign in via ${buildConfig.OVD_SITE_HOST} first.`);
  });
});
