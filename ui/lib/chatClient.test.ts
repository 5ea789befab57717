// The non-streamed chat client against the stand-in's proxy and providers,
// with the catalogue lookups of a small document: the provider of a key and
// its cache, the proxy's headers, the OpenAI-compatible and Anthropic
// requests, the statuses the callers act on, and the four configuration
// errors.
import { describe, expect, it, vi } from 'vitest';
import { buildConfig } from '../buildConfig';
import { type Answer } from '../../tests/e2e/lib/standin.mjs';
import { useAccountStandin } from '../test/accountFixture';
import { accountPage, type AccountPage } from '../test/accountPage';
import type { ChatMessage } from './chat/chatRequest';
import { catalogOf, TEST_CATALOG as CATALOG, type TestCatalog } from '../test/providerCatalog';

const fx = useAccountStandin({ secrets: ['sk-ant-api03-key', 'sk-proj-openai-key'] });

const proxy = `https://${buildConfig.OVD_PROXY_HOST}`;

/** A page with the catalogue bound, as the page's start-up binds it. */
async function pageWithCatalog(doc?: TestCatalog): Promise<AccountPage> {
  const page = await accountPage(fx.host);
  page.chatClient.bindProviderCatalog(catalogOf(doc));
  return page;
}
const hello: ChatMessage[] = [{ role: 'user', content: 'hello there' }];
const lastRequest = async () => (await fx.standin.requests()).at(-1)!;

async function signedInPage(doc?: TestCatalog): Promise<{ page: AccountPage; orvaKey: string; token: string }> {
  const page = await pageWithCatalog(doc);
  const set = await fx.standin.signIn(page.signInTarget);
  return { page, orvaKey: (await fx.standin.state()).orva_key!, token: set.access_token };
}

describe('detectProvider', () => {
  it('asks the catalogue once per key, answering a cached provider (or null) without asking again', async () => {
    const page = await accountPage(fx.host);
    const lookups = catalogOf();
    page.chatClient.bindProviderCatalog(lookups);
    expect(await page.chatClient.detectProvider('sk-ant-api03-key')).toBe('anthropic');
    expect(await page.chatClient.detectProvider('sk-ant-api03-key')).toBe('anthropic');
    expect(await page.chatClient.detectProvider('')).toBeNull();
    expect(lookups.detectProviderFromKey).toHaveBeenCalledTimes(1);
    expect(await page.chatClient.getProviderBaseURL('anthropic')).toBe(CATALOG.bases.anthropic);
  });

  it('warns about a key it does not know and keeps 50 keys, the least recently used leaving first', async () => {
    const page = await accountPage(fx.host);
    const lookups = catalogOf();
    page.chatClient.bindProviderCatalog(lookups);
    const asked = () => vi.mocked(lookups.detectProviderFromKey).mock.calls.length;
    for (let i = 0; i < 50; i++) expect(await page.chatClient.detectProvider(`mystery-${i}`)).toBeNull();
    expect(asked()).toBe(50);
    expect(fx.lines.filter((l) => l.text === '[api] detectProvider: unknown key prefix, no match in catalog. Set provider manually in Settings → Providers.')).toHaveLength(50);
    await page.chatClient.detectProvider('mystery-0');
    expect(asked(), 'a cached null is answered without a lookup').toBe(50);
    await page.chatClient.detectProvider('mystery-50');
    expect(asked()).toBe(51);
    await page.chatClient.detectProvider('mystery-0');
    expect(asked(), 'looked up again, mystery-0 was the most recent').toBe(51);
    await page.chatClient.detectProvider('mystery-1');
    expect(asked(), 'mystery-1 was evicted by the 51st key').toBe(52);
  });

  it('finds nothing while no catalogue is bound', async () => {
    const page = await accountPage(fx.host);
    expect(await page.chatClient.detectProvider('sk-ant-api03-key')).toBeNull();
    await expect(page.chatClient.chatCompletion(proxy, 'orva_sk_1', hello, '')).rejects.toThrow(
      'No default model in catalog for provider "orva" — pick a model manually.',
    );
  });
});

describe('buildOrvaProxyHeaders', () => {
  it('sends the proxy key, the sign-in token and the client id; signed out, the key alone as the bearer', async () => {
    const { page, orvaKey, token } = await signedInPage();
    expect(await page.chatClient.buildOrvaProxyHeaders(orvaKey)).toEqual({
      'X-Orva-Key': orvaKey,
      Authorization: `Bearer ${token}`,
      'X-Client-Id': 'ovd',
    });
    await page.auth.logout();
    expect(await page.chatClient.buildOrvaProxyHeaders(orvaKey)).toEqual({ Authorization: `Bearer ${orvaKey}` });
    expect(fx.lines.map((l) => l.text)).toContain('[api] buildOrvaProxyHeaders: no OIDC token, falling back to legacy single-key auth');
  });
});

describe('chatCompletion', () => {
  it('asks the proxy at the proxy address with its headers and answers its reply, headers and status', async () => {
    const { page, orvaKey, token } = await signedInPage();
    expect(page.chatClient.proxyChatCompletionsAddress()).toBe(`${proxy}/v1/chat/completions`);
    const result = await page.chatClient.chatCompletion(page.store.getState().orvaEndpoint, orvaKey, hello, 'gpt-4o-mini');
    expect(result.status).toBe(200);
    expect(result.data).toMatchObject({ choices: [{ message: { role: 'assistant', content: 'hello there' } }] });
    expect(result.headers['x-orva-tokens-saved']).toBe('40');
    const sent = await lastRequest();
    expect([sent.endpoint, sent.host]).toEqual(['POST proxy /v1/chat/completions', buildConfig.OVD_PROXY_HOST]);
    expect(sent.headers).toMatchObject({
      'content-type': 'application/json',
      'x-orva-key': orvaKey,
      authorization: `Bearer ${token}`,
      'x-client-id': 'ovd',
    });
    expect(sent.json).toEqual({ model: 'gpt-4o-mini', messages: hello });
  });

  it('gives a proxy address the proxy headers even for a key of another provider', async () => {
    const { page, token } = await signedInPage();
    await fx.standin.script('POST proxy /v1/chat/completions', { json: { id: 'x', choices: [] } });
    await page.chatClient.chatCompletion(proxy, 'sk-ant-api03-key', hello, 'm');
    expect((await lastRequest()).headers).toMatchObject({ 'x-orva-key': 'sk-ant-api03-key', authorization: `Bearer ${token}` });
  });

  it('sends neither the proxy key nor the sign-in token to a provider address that only quotes the proxy’s domain', async () => {
    const { page } = await signedInPage();
    const quoting = `https://${buildConfig.OVD_OPENAI_HOST}/${buildConfig.OVD_MAKER_DOMAIN}`;
    await page.chatClient.chatCompletion(quoting, 'sk-proj-openai-key', hello, 'gpt-4o');
    const sent = await lastRequest();
    expect(sent.path).toBe(`/${buildConfig.OVD_MAKER_DOMAIN}/v1/chat/completions`);
    expect(sent.headers.authorization).toBe('Bearer sk-proj-openai-key');
    expect(sent.headers).not.toHaveProperty('x-orva-key');
    expect(page.chatClient.isProxyAddress(`https://${buildConfig.OVD_MAKER_DOMAIN}.evil.example/`)).toBe(false);
    expect(page.chatClient.isProxyAddress(`https://evil.example/?to=${buildConfig.OVD_PROXY_HOST}`)).toBe(false);
    expect(page.chatClient.isProxyAddress(`https://EU.${buildConfig.OVD_PROXY_HOST}:8443/v1`)).toBe(true);
  });

  it('takes the provider’s default model and address from the catalogue, with tools only when there are some', async () => {
    const { page } = await signedInPage();
    const tool = { type: 'function', function: { name: 'now', parameters: {} } };
    await page.chatClient.chatCompletion('', 'sk-proj-openai-key', hello, '', {}, []);
    let sent = await lastRequest();
    expect([sent.host, sent.path]).toEqual([buildConfig.OVD_OPENAI_HOST, '/v1/chat/completions']);
    expect(sent.json).toEqual({ model: 'gpt-4o-mini', messages: hello });
    await page.chatClient.chatCompletion(`https://${buildConfig.OVD_OPENAI_HOST}`, 'sk-proj-openai-key', hello, 'gpt-4o', {}, [tool]);
    sent = await lastRequest();
    expect(sent.json).toEqual({ model: 'gpt-4o', messages: hello, tools: [tool], tool_choice: 'auto' });
  });

  it('lets extra headers replace its own, whatever their letter case', async () => {
    const { page } = await signedInPage();
    await page.chatClient.chatCompletion('', 'sk-proj-openai-key', hello, 'gpt-4o', { authorization: 'Bearer other', 'X-Orva-Budget': '2' });
    expect((await lastRequest()).headers).toMatchObject({ authorization: 'Bearer other', 'x-orva-budget': '2' });
  });

  it.each<[string, string, Answer | null, number, unknown]>([
    ['402 (buy credits)', 'standin-402', null, 402, { error: { message: 'standin 402' } }],
    ['429 with its retry delay', 'standin-429', null, 429, { error: { message: 'standin 429' } }],
    ['401', 'standin-401', null, 401, { error: { message: 'standin 401' } }],
    ['401 with the proxy-key marker', 'm', { status: 401, json: { error: { code: 'invalid_orva_key', message: 'Invalid Orva API key' } } }, 401, { error: { code: 'invalid_orva_key', message: 'Invalid Orva API key' } }],
    ['502 with an HTML page', 'm', { status: 502, body: '<html><body><h1>Bad gateway</h1></body></html>', content_type: 'text/html' }, 502, { error: { message: 'HTTP 502: Bad gateway' } }],
  ])('answers a proxy %s to the caller untouched', async (_what, model, answer, status, data) => {
    const { page, orvaKey } = await signedInPage();
    if (answer) await fx.standin.script('POST proxy /v1/chat/completions', answer);
    const result = await page.chatClient.chatCompletion(proxy, orvaKey, hello, model);
    expect([result.status, result.data]).toEqual([status, data]);
    if (status === 429) expect(result.headers['retry-after']).toBe('7');
  });

  it('asks Anthropic with its headers, the first system message as the system text and the catalogue’s output limit', async () => {
    const { page } = await signedInPage();
    const messages: ChatMessage[] = [
      { role: 'system', content: 'Be brief.' },
      { role: 'user', content: 'one two' },
      { role: 'system', content: 'Dropped.' },
      { role: 'assistant', content: 'three' },
      { role: 'user', content: 'four five six' },
    ];
    const result = await page.chatClient.chatCompletion('', 'sk-ant-api03-key', messages, '');
    const sent = await lastRequest();
    expect([sent.endpoint, sent.headers['x-api-key'], sent.headers['anthropic-version']]).toEqual([
      'POST anthropic /v1/messages',
      'sk-ant-api03-key',
      '2023-06-01',
    ]);
    expect(sent.headers).not.toHaveProperty('authorization');
    expect(sent.json).toEqual({
      model: 'claude-3-5-haiku',
      max_tokens: 8192,
      messages: messages.filter((m) => m.role !== 'system'),
      system: 'Be brief.',
    });
    expect(result).toMatchObject({
      status: 200,
      data: {
        id: expect.any(String),
        choices: [{ message: { role: 'assistant', content: 'four five six' }, finish_reason: 'end_turn' }],
        usage: { completion_tokens: 3, total_tokens: expect.any(Number) },
      },
    });
    await page.chatClient.chatCompletion('', 'sk-ant-api03-key', hello, 'claude-unknown');
    expect((await lastRequest()).json).toMatchObject({ max_tokens: 4096 });
  });

  it('maps an Anthropic error to the error with no choices, keeping the status', async () => {
    const { page } = await signedInPage();
    await fx.standin.script('POST anthropic /v1/messages', {
      status: 529,
      json: { type: 'error', error: { type: 'overloaded_error', message: 'Overloaded' } },
    });
    const result = await page.chatClient.chatCompletion(`https://${buildConfig.OVD_OPENAI_HOST}`, 'sk-ant-api03-key', hello, 'claude-sonnet-4');
    expect(result.status).toBe(529);
    expect(result.data).toMatchObject({ choices: [], error: { type: 'overloaded_error', message: 'Overloaded' } });
    expect((await lastRequest()).endpoint).toBe('POST anthropic /v1/messages');
  });

  it.each<[string, Partial<TestCatalog>, string, string, string]>([
    ['a key no provider claims', {}, 'unknown-key', '', 'Unable to detect provider from API key — set provider manually in Settings → Providers.'],
    ['a provider without a default model', { defaults: {} }, 'sk-proj-openai-key', '', 'No default model in catalog for provider "openai" — pick a model manually.'],
    ['the proxy missing from the catalogue', { bases: {} }, 'orva_sk_1', 'm', 'Orva proxy URL not in catalog and no baseURL provided.'],
    ['a provider without an address', { bases: { orva: proxy } }, 'sk-proj-openai-key', 'm', 'No base URL in catalog for provider "openai".'],
  ])('refuses %s before sending anything', async (_what, change, key, model, text) => {
    const { page } = await signedInPage({ ...CATALOG, ...change });
    await expect(page.chatClient.chatCompletion('', key, hello, model)).rejects.toThrow(new Error(text));
    expect(await fx.standin.requests()).toEqual([]);
  });
});
