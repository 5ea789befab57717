// The account's entitlements against the harness and the stand-in: the id
// reader and the rich reader over the bodies the server may send, their
// caches (five minutes, thirty seconds), the failures that mean no filter,
// and that a fetch begun before a drop cannot refill the cache.
import { describe, expect, it, vi } from 'vitest';
import { type Answer } from '../../tests/e2e/lib/standin.mjs';
import { useCatalogueServices, useFakeClock } from '../test/cataloguePage';
import { ALLOWED_MODELS_TTL_MS } from './allowedModels';
import { ALLOWED_MODELS_RICH_TTL_MS, groupByProvider, type RichModel } from './providersApi';

const ALLOWED = 'GET account /api/me/allowed-models';


const s = useCatalogueServices();

const warnings = () => s.warnings();
const fetches = async () => (await s.standin.requests(ALLOWED)).length;
const serve = (body: unknown) => s.standin.seed({ catalogue: { allowed_models: body } });

describe('fetchAllowedModels', () => {
  const meta = (id: string, availableForUser = true, unavailableReason: string | null = null, isDeprecated = false) => ({
    id,
    availableForUser,
    unavailableReason,
    isDeprecated,
  });
  it.each<[string, unknown, unknown, string | null]>([
    ['allowedModelIds: its texts only', { allowedModelIds: ['a', 7], filteredBy: 'plan' }, { allowedModelIds: ['a'], filteredBy: 'plan', meta: {} }, null],
    ['filtered_by when filteredBy is empty', { allowedModelIds: [], filteredBy: '', filtered_by: 'byok' }, { allowedModelIds: [], filteredBy: 'byok', meta: {} }, null],
    [
      'models as objects: the unavailable one is no id',
      { models: [{ id: 'a', available_for_user: false, unavailable_reason: 'no_provider_key' }, { id: 'b' }] },
      { allowedModelIds: ['b'], filteredBy: '', meta: { a: meta('a', false, 'no_provider_key'), b: meta('b') } },
      null,
    ],
    [
      'camelCase members and an exact deprecation flag',
      { models: [{ id: 'a', availableForUser: true, unavailableReason: '', isDeprecated: 'yes' }, { id: 'c', IsDeprecated: true }] },
      { allowedModelIds: ['a', 'c'], filteredBy: '', meta: { a: meta('a'), c: meta('c', true, null, true) } },
      null,
    ],
    ['models as texts', { models: ['x', 'y'] }, { allowedModelIds: ['x', 'y'], filteredBy: '', meta: { x: meta('x'), y: meta('y') } }, null],
    ['an empty models list', { models: [] }, { allowedModelIds: [], filteredBy: '', meta: {} }, null],
    [
      'mixed shapes: texts and objects taken, the rest skipped',
      { models: ['x', { id: 'y' }, 3, { name: 'z' }] },
      { allowedModelIds: ['x', 'y'], filteredBy: '', meta: { x: meta('x'), y: meta('y') } },
      '[allowedModels] mixed element shapes; parsed 2/4',
    ],
    [
      'neither list',
      { data: [] },
      null,
      '[allowedModels] no recognisable id field in response (expected allowedModelIds or models); treating as no filter',
    ],
  ])('%s', async (_, body, result, warning) => {
    await serve(body);
    expect(await s.page.allowed.fetchAllowedModels()).toEqual(result);
    expect(warnings()).toEqual(warning ? [warning] : []);
  });

  it.each<[string, Answer, string | null]>([
    ['a 404, silently', { status: 404 }, null],
    ['a 500', { status: 500 }, '[allowedModels] /api/me/allowed-models returned 500'],
    ['a body that is not JSON', { body: 'nope' }, '[allowedModels] parse error, treating as no filter:'],
    ['a dropped connection', { drop: true }, '[allowedModels] fetch error:'],
  ])('is no filter after %s, and an older result stays cached', async (_, answer, warning) => {
    useFakeClock();
    const good = await s.page.allowed.fetchAllowedModels();
    vi.setSystemTime(Date.now() + ALLOWED_MODELS_TTL_MS);
    await s.standin.script(ALLOWED, answer);
    expect(await s.page.allowed.fetchAllowedModels()).toBeNull();
    expect(s.page.allowed.getCachedAllowedModels()).toEqual(good);
    const w = warnings();
    if (warning) expect(w.some((t) => t.startsWith(warning))).toBe(true);
    else expect(w).toEqual([]);
  });

  it('sends the app and the bearer token, caches five minutes, and logs the first body’s shape once', async () => {
    useFakeClock();
    await s.page.allowed.fetchAllowedModels('ovd lab');
    const [request] = await s.standin.requests(ALLOWED);
    expect(request?.query).toBe('app=ovd%20lab');
    expect(request?.headers.authorization).toMatch(/^Bearer standin-at-/);
    vi.setSystemTime(Date.now() + ALLOWED_MODELS_TTL_MS - 1);
    await s.page.allowed.fetchAllowedModels();
    expect(await fetches()).toBe(1);
    vi.setSystemTime(Date.now() + 1);
    await s.page.allowed.fetchAllowedModels();
    expect(await fetches()).toBe(2);
    expect(s.lines.filter((l) => l.text.startsWith('[allowedModels] VM1 raw shape:'))).toHaveLength(1);
  });

  it('asks nothing without a sign-in token', async () => {
    await s.page.keyring.delete('AUTH_TOKEN');
    expect(await s.page.allowed.fetchAllowedModels()).toBeNull();
    expect(await s.page.rich.fetchAllowedModelsRich()).toBeNull();
    expect(await fetches()).toBe(0);
  });

  it('keeps out an answer begun before a drop; only the newest fetch writes the cache', async () => {
    await s.standin.script(ALLOWED, { delay_ms: 400, json: { allowedModelIds: ['old-plan'] } });
    const slow = s.page.allowed.fetchAllowedModels();
    // The slow fetch takes the held answer before the drop.
    await s.standin.waitForRequest(ALLOWED);
    s.page.allowed.invalidateAllowedModels();
    await serve({ allowedModelIds: ['new-plan'] });
    const fresh = await s.page.allowed.fetchAllowedModels();
    expect(fresh?.allowedModelIds).toEqual(['new-plan']);
    expect((await slow)?.allowedModelIds).toEqual(['old-plan']);
    expect(s.page.allowed.getCachedAllowedModels()?.allowedModelIds).toEqual(['new-plan']);
  });
});

describe('fetchAllowedModelsRich', () => {
  it('reads each model from either spelling with its defaults, drops records without ids, and the list’s facts', async () => {
    await serve({
      customer_type: 'api',
      filteredBy: 'byok',
      useProxy: false,
      fetched_at: '2026-05-01T10:00:00Z',
      models: [
        { id: 'a', provider_id: 'openai', provider_name: 'OpenAI', provider_type: 'llm', display_name: 'A', input_price_per_1k_usd: 0.5, sort_order: 2, supports_vision: true },
        { id: 'b', providerId: 'groq', providerType: 'router', maxContextTokens: 8000, outputPricePer1kUsd: 0.25, supportsToolUse: true },
        { id: 'c' },
        { provider_id: 'x' },
        'd',
      ],
    });
    const r = await s.page.rich.fetchAllowedModelsRich();
    expect(r).toMatchObject({ customer_type: 'api', filtered_by: 'byok', use_proxy: false, app: 'ovd', count: 2, fetched_at: '2026-05-01T10:00:00Z' });
    expect(r?.models).toEqual([
      {
        id: 'a', provider_id: 'openai', provider_name: 'OpenAI', provider_type: 'llm', display_name: 'A', description: '',
        input_price_per_1k_usd: 0.5, output_price_per_1k_usd: 0, max_context_tokens: 0, max_output_tokens: 0, tier: '',
        supports_streaming: false, supports_vision: true, supports_tool_use: false, sort_order: 2,
      },
      {
        id: 'b', provider_id: 'groq', provider_name: '', display_name: 'b', description: '',
        input_price_per_1k_usd: 0, output_price_per_1k_usd: 0.25, max_context_tokens: 8000, max_output_tokens: 0, tier: '',
        supports_streaming: false, supports_vision: false, supports_tool_use: true, sort_order: 0,
      },
    ]);
  });

  it('defaults the facts: credit, the proxy on, "ovd", now', async () => {
    await serve({ customer_type: 'enterprise', models: ['a', 'b'] });
    const before = Date.now();
    const r = await s.page.rich.fetchAllowedModelsRich();
    expect(r).toMatchObject({ models: [], customer_type: 'credit', use_proxy: true, app: 'ovd', filtered_by: '', count: 0 });
    expect(Date.parse(r!.fetched_at)).toBeGreaterThanOrEqual(before - 1000);
  });

  it('caches 30 seconds unless forced, and is null for a failure', async () => {
    useFakeClock();
    const first = await s.page.rich.fetchAllowedModelsRich();
    expect(await s.page.rich.fetchAllowedModelsRich()).toBe(first);
    await s.page.rich.fetchAllowedModelsRich(true);
    expect(await fetches()).toBe(2);
    vi.setSystemTime(Date.now() + ALLOWED_MODELS_RICH_TTL_MS);
    await s.standin.script(ALLOWED, [{ status: 503 }, { body: '{' }]);
    expect(await s.page.rich.fetchAllowedModelsRich()).toBeNull();
    expect(await s.page.rich.fetchAllowedModelsRich()).toBeNull();
    expect(warnings().filter((w) => w.startsWith('[providersApi] fetchAllowedModelsRich failed:'))).toHaveLength(1);
  });

  it('keeps out an answer begun before a drop; only the newest fetch writes the cache', async () => {
    const ids = (r: { models: { id: string }[] } | null) => r?.models.map((m) => m.id);
    await s.standin.script(ALLOWED, { delay_ms: 400, json: { models: [{ id: 'old-plan', provider_id: 'p' }] } });
    const slow = s.page.rich.fetchAllowedModelsRich();
    await s.standin.waitForRequest(ALLOWED);
    s.page.rich.invalidateAllowedModelsRich();
    await serve({ models: [{ id: 'new-plan', provider_id: 'p' }] });
    expect(ids(await s.page.rich.fetchAllowedModelsRich())).toEqual(['new-plan']);
    expect(ids(await slow)).toEqual(['old-plan']);
    // The cache holds the newer list: read again without asking.
    expect(ids(await s.page.rich.fetchAllowedModelsRich())).toEqual(['new-plan']);
    expect(await fetches()).toBe(2);
  });
});

describe('groupByProvider', () => {
  const m = (id: string, provider_id: string, over: Partial<RichModel> = {}): RichModel => ({
    id, provider_id, provider_name: '', display_name: id, description: '', input_price_per_1k_usd: 0, output_price_per_1k_usd: 0,
    max_context_tokens: 0, max_output_tokens: 0, tier: '', supports_streaming: false, supports_vision: false,
    supports_tool_use: false, sort_order: 0, ...over,
  });
  it('groups by provider, named and typed by its first models, sorted by sort order then name, groups by name', () => {
    const groups = groupByProvider(
      [
        m('z', 'openai', { provider_name: 'OpenAI', sort_order: 1 }),
        m('b', 'groq'),
        m('y', 'openai', { provider_name: 'Other name', provider_type: 'llm', sort_order: 1 }),
        m('x', 'openai', { sort_order: 0 }),
        m('a', 'anthropic', { provider_name: 'Anthropic', provider_type: 'aggregator' }),
      ],
      new Intl.Collator('en-US'),
    );
    expect(groups.map((g) => [g.provider_id, g.provider_name, g.type, g.models.map((x) => x.id)])).toEqual([
      ['anthropic', 'Anthropic', 'aggregator', ['a']],
      ['groq', 'groq', undefined, ['b']],
      ['openai', 'OpenAI', 'llm', ['x', 'y', 'z']],
    ]);
  });

  it('sorts names by the collator’s locale', () => {
    const list = [m('1', 'p1', { provider_name: 'Ærlig' }), m('2', 'p2', { provider_name: 'Zeta' })];
    expect(groupByProvider(list, new Intl.Collator('nb-NO')).map((g) => g.provider_name)).toEqual(['Zeta', 'Ærlig']);
    expect(groupByProvider(list, new Intl.Collator('en-US')).map((g) => g.provider_name)).toEqual(['Ærlig', 'Zeta']);
  });
});
