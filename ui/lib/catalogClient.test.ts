// The catalogue client against the real host (the harness) and the OrvaCo
// stand-in: its address, the 15-minute cache revalidated by entity tag, every
// answer that keeps the good copy, the lookups, and the key matcher.
import { describe, expect, it, vi } from 'vitest';
import { type Answer } from '../../tests/e2e/lib/standin.mjs';
import { useCatalogueServices, useFakeClock } from '../test/cataloguePage';
import { bootstrapUrl, CATALOG_TTL_MS, matchProviderByKey, type CatalogProvider } from './catalogClient';

const BOOTSTRAP = 'GET account /api/catalog/v1/bootstrap';


const s = useCatalogueServices();

const warnings = () => s.warnings();
const bootstraps = () => s.standin.requests(BOOTSTRAP);
const advance = (ms: number) => vi.setSystemTime(Date.now() + ms);

describe('the catalogue address', () => {
  it.each([
    ['https://orvaco.test/api/auth', 'https://orvaco.test/api/catalog/v1/bootstrap?app=ovd'],
    ['https://orvaco.test/api/auth/', 'https://orvaco.test/api/catalog/v1/bootstrap?app=ovd'],
    ['https://orvaco.test/sso', 'https://orvaco.test/sso/bootstrap?app=ovd'],
    ['https://orvaco.test/api/authority', 'https://orvaco.test/api/authority/bootstrap?app=ovd'],
  ])('from the sign-in address %s is %s', (authUrl, address) => {
    expect(bootstrapUrl(authUrl)).toBe(address);
  });

  it('is asked for with Accept and the application id, and without a token', async () => {
    const doc = await s.page.catalog.getBootstrap();
    expect(doc?.models.length).toBeGreaterThan(0);
    const [request] = await bootstraps();
    expect(request?.query).toBe('app=ovd');
    expect(request?.headers.accept).toBe('application/json');
    expect(request?.headers).not.toHaveProperty('authorization');
  });
});

describe('the cache', () => {
  it('answers from memory for 15 minutes, then revalidates: a 304 renews it for 15 more', async () => {
    useFakeClock();
    const first = await s.page.catalog.getBootstrap();
    const { etag } = (await s.standin.state()).catalogue;
    advance(CATALOG_TTL_MS - 1);
    expect(await s.page.catalog.getBootstrap()).toBe(first);
    expect(await bootstraps()).toHaveLength(1);

    advance(1);
    expect(await s.page.catalog.getBootstrap()).toBe(first);
    const [, revalidation] = await bootstraps();
    expect(revalidation?.headers['if-none-match']).toBe(etag);
    advance(CATALOG_TTL_MS - 1);
    await s.page.catalog.getBootstrap();
    expect(await bootstraps()).toHaveLength(2);
  });

  it('takes a changed document and its new tag', async () => {
    useFakeClock();
    await s.page.catalog.getBootstrap();
    await s.standin.seed({ catalogue: { bootstrap: { providers: [], models: [{ id: 'only' }], defaults: {} } } });
    advance(CATALOG_TTL_MS);
    expect((await s.page.catalog.getModels()).map((m) => m.id)).toEqual(['only']);
    advance(CATALOG_TTL_MS);
    await s.page.catalog.getBootstrap();
    const last = (await bootstraps()).at(-1);
    expect(last?.headers['if-none-match']).toBe((await s.standin.state()).catalogue.etag);
  });

  it('yields null for a 304 with no copy', async () => {
    await s.standin.script(BOOTSTRAP, { status: 304, times: 2 });
    expect(await s.page.catalog.getBootstrap()).toBeNull();
    expect(await s.page.catalog.getProviders()).toEqual([]);
  });

  const missingDefaults = JSON.stringify({ providers: [], models: [{ id: 'x' }] });
  it.each<[string, Answer, string, boolean]>([
    ['a 500', { status: 500, body: 'boom' }, '[catalog] bootstrap returned 500, keeping cache', false],
    ['a 404', { status: 404 }, '[catalog] bootstrap returned 404, keeping cache', false],
    ['no defaults', { body: missingDefaults, content_type: 'application/json' }, '[catalog] bootstrap parse error, keeping cache: bootstrap response missing required fields', false],
    ['models not a list', { json: { providers: [], models: {}, defaults: {} } }, '[catalog] bootstrap parse error, keeping cache: bootstrap response missing required fields', false],
    ['not JSON', { body: '<html>maintenance</html>' }, '[catalog] bootstrap parse error, keeping cache:', false],
    ['an empty models list', { json: { providers: [], models: [], defaults: {} } }, '[catalog] bootstrap returned empty models array, keeping cache', true],
    ['a dropped connection', { drop: true }, '[catalog] bootstrap network error:', false],
  ])('keeps the good copy after %s, with its warning', async (_, answer, warning, renewed) => {
    useFakeClock();
    const good = await s.page.catalog.getBootstrap();
    advance(CATALOG_TTL_MS);
    await s.standin.script(BOOTSTRAP, answer);
    expect(await s.page.catalog.getBootstrap()).toEqual(good);
    expect(warnings().some((w) => w.startsWith(warning))).toBe(true);
    // An empty list renews the copy; the failures leave it stale, so the next lookup asks again.
    await s.page.catalog.getBootstrap();
    expect(await bootstraps()).toHaveLength(renewed ? 2 : 3);
  });

  it('accepts a first-ever empty document', async () => {
    await s.standin.script(BOOTSTRAP, { json: { providers: [], models: [], defaults: {} } });
    expect(await s.page.catalog.getBootstrap()).toEqual({ providers: [], models: [], defaults: {} });
  });

  it('refreshes without the entity tag and keeps the copy when the refresh fails or is empty', async () => {
    const good = await s.page.catalog.getBootstrap();
    expect(await s.page.catalog.refresh()).toEqual(good);
    expect((await bootstraps())[1]?.headers).not.toHaveProperty('if-none-match');
    await s.standin.script(BOOTSTRAP, [{ status: 500 }, { json: { providers: [], models: [], defaults: {} } }]);
    expect(await s.page.catalog.refresh()).toEqual(good);
    expect(await s.page.catalog.refresh()).toEqual(good);
    expect(await s.page.catalog.getProviderApiBaseUrl('openai')).toBe('https://api.openai.com');
  });
});

describe('the lookups', () => {
  it('answer from the document', async () => {
    const c = s.page.catalog;
    expect((await c.getProviders()).map((p) => p.id)).toEqual(['orva', 'anthropic', 'openai', 'google', 'mistral']);
    expect((await c.getModel('gpt-4o'))?.display_name).toBe('GPT-4o');
    expect(await c.getModel('nope')).toBeNull();
    expect(await c.getDefaultModelForProvider('anthropic')).toBe('claude-3-5-haiku');
    expect(await c.getDefaultModelForProvider('orva')).toBeNull();
    expect(await c.getProviderApiBaseUrl('nope')).toBeNull();
    expect((await c.getCategories()).map((k) => k.code)).toEqual(['chat', 'fast', 'reasoning', 'vision']);
    expect(await c.detectProviderFromKey('sk-ant-api03-abc')).toBe('anthropic');
  });

  it('answer empty values without a document, and an absent categories list as empty', async () => {
    await s.standin.script(BOOTSTRAP, { status: 500, times: 6 });
    const c = s.page.catalog;
    expect([await c.getProviders(), await c.getModels(), await c.getDefaults(), await c.getCategories()]).toEqual([[], [], {}, []]);
    expect([await c.getModel('gpt-4o'), await c.getDefaultModelForProvider('openai')]).toEqual([null, null]);
    await s.standin.clearScripts();
    await s.standin.seed({ catalogue: { bootstrap: { providers: [null, { id: 'p', display_name: 'P' }], models: [7, { id: 'm' }], defaults: { p: 'm' } } } });
    expect(await c.getCategories()).toEqual([]);
    expect((await c.getProviders()).map((p) => p.id)).toEqual(['p']);
    expect((await c.getModels()).map((m) => m.id)).toEqual(['m']);
  });
});

describe('detectProviderFromKey', () => {
  const p = (id: string, api_key_regex?: string, api_key_prefix?: string): CatalogProvider => ({
    id,
    display_name: id,
    api_base_url: '',
    api_key_regex,
    api_key_prefix,
  });
  const catalogue = [
    p('openai', undefined, 'sk-'),
    p('broken', '(unclosed'),
    p('anthropic', '^sk-ant-', 'sk-ant-'),
    p('google', 'AIza[0-9A-Za-z]{4}'),
    p('mistral', undefined, 'ms-'),
  ];
  it.each([
    ['a pattern before an earlier provider’s prefix', 'sk-ant-api03-x', 'anthropic'],
    ['a prefix', 'sk-proj-1', 'openai'],
    ['a pattern matching anywhere in the key', 'key=AIzaAbCd', 'google'],
    ['a later prefix', 'ms-1', 'mistral'],
    ['nothing', 'pk_live', null],
    ['an empty key', '', null],
  ])('%s', (_, key, provider) => {
    expect(matchProviderByKey(catalogue, key)).toBe(provider);
  });
});
