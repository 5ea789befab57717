// The frame's small services against the real host (the harness) and the
// OrvaCo stand-in: design tokens with their entity tag, the update check,
// the connectivity probe and the account status.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { Standin, type Answer } from '../../tests/e2e/lib/standin.mjs';
import { accountPage, type AccountPage } from '../test/accountPage';
import { captureConsole, type ConsoleLine } from '../test/consoleLines';
import { installMemoryStorage } from '../test/memoryStorage';
import { startTestHost, type TestHost } from '../test/testHost';

let standin: Standin;
let host: TestHost;
let lines: ConsoleLine[];

beforeAll(async () => {
  standin = await Standin.start();
  host = await startTestHost({ env: standin.env() });
});
afterAll(async () => {
  await host?.stop();
  await standin?.stop();
});
beforeEach(async () => {
  await standin.reset();
  installMemoryStorage();
  lines = captureConsole();
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const warnings = () => lines.filter((l) => l.level === 'warn').map((l) => l.text);

/** The root element's properties as applyDesignTokens sets them. */
function tokenTarget() {
  const props = new Map<string, string>();
  vi.stubGlobal('document', { documentElement: { style: { setProperty: (n: string, v: string) => void props.set(n, v) } } });
  return props;
}

async function tokensPage(): Promise<{ page: AccountPage; tokens: typeof import('./designTokens') }> {
  const page = await accountPage(host);
  return { page, tokens: await import('./designTokens') };
}

describe('design tokens', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('applies the well-named tokens of the answer, then revalidates with the entity tag and keeps them on 304', async () => {
    const props = tokenTarget();
    await standin.script('GET account /api/design-tokens', {
      etag: '"t1"',
      json: { tokens: { 'orva-accent': '#ff0000', 'orva-dark-bg': '#010101', 'brand-x': '#123456', 'orva-A': '#1', 'orva-a-b-c-d': '#2' } },
      forever: true,
    });
    const { tokens } = await tokensPage();
    await tokens.bootstrapDesignTokens();
    expect([...props]).toEqual([
      ['--color-orva-accent', '#ff0000'],
      ['--color-orva-dark-bg', '#010101'],
    ]);
    const [first] = await standin.requests('GET account /api/design-tokens');
    expect(first).toMatchObject({ query: 'app=ovd' });
    expect(first!.headers.accept).toBe('application/json');
    expect(first!.headers.authorization).toBeUndefined();

    props.clear();
    await tokens.bootstrapDesignTokens();
    const [, second] = await standin.requests('GET account /api/design-tokens');
    expect(second!.headers['if-none-match']).toBe('"t1"');
    // The 304 re-applies the cached set.
    expect(props.get('--color-orva-accent')).toBe('#ff0000');
  });

  it('takes a body that is the map itself', async () => {
    const props = tokenTarget();
    await standin.script('GET account /api/design-tokens', { json: { 'orva-success': '#00ff00' } });
    const { tokens } = await tokensPage();
    await tokens.bootstrapDesignTokens();
    expect([...props]).toEqual([['--color-orva-success', '#00ff00']]);
  });

  it.each([
    ['a 404, silently', { status: 404, json: { error: 'none' } }, []],
    ['a 500', { status: 500, body: 'oops' }, ['[designTokens] /api/design-tokens returned 500']],
    ['a body that is not JSON', { body: '<html>' }, ['[designTokens] parse error:']],
    ['a JSON list', { json: [1, 2] }, ['[designTokens] parse error:']],
    ['a dropped connection', { drop: true }, ['[designTokens] fetch error:']],
  ] as const)('keeps the colours after %s', async (_what, answer, logged) => {
    const props = tokenTarget();
    await standin.script('GET account /api/design-tokens', answer);
    const { tokens } = await tokensPage();
    await tokens.bootstrapDesignTokens();
    expect(props.size).toBe(0);
    const seen = warnings().filter((w) => w.startsWith('[designTokens]'));
    expect(seen).toHaveLength(logged.length);
    logged.forEach((prefix, i) => expect(seen[i]!.startsWith(prefix)).toBe(true));
  });

  it('at focus fetches at most every 5 minutes, and only once the set is 15 minutes old', async () => {
    tokenTarget();
    vi.useFakeTimers({ toFake: ['Date'] });
    await standin.script('GET account /api/design-tokens', { etag: '"t1"', json: { tokens: { 'orva-accent': '#f00' } }, forever: true });
    const { tokens } = await tokensPage();
    await tokens.bootstrapDesignTokens();
    const target = new EventTarget();
    const remove = tokens.installDesignTokensFocusSync(target as unknown as Window);
    const focusAfter = async (minutes: number) => {
      vi.setSystemTime(Date.now() + minutes * 60_000);
      target.dispatchEvent(new Event('focus'));
      await new Promise((r) => setImmediate(r));
      await vi.waitFor(async () => undefined);
    };
    const count = async () => (await standin.requests('GET account /api/design-tokens')).length;
    await focusAfter(1); // the first focus check: the set is fresh
    await focusAfter(2); // within 5 minutes of that check
    await focusAfter(6); // 7 minutes in: a check, still fresh
    expect(await count()).toBe(1);
    await focusAfter(10); // 17 minutes in: stale, fetched with its tag
    await vi.waitFor(async () => expect(await count()).toBe(2));
    const [, revalidation] = await standin.requests('GET account /api/design-tokens');
    expect(revalidation!.headers['if-none-match']).toBe('"t1"');
    remove();
    await focusAfter(30);
    expect(await count()).toBe(2);
  });
});

describe('the update check', () => {
  it.each([
    ['a published version', { json: { version: '1.54.0', publishedUtc: '2026-12-01T00:00:00Z', downloadUrl: 'https://orvaco.test/d', releaseNotes: '# 1.54\n- Faster' } }, { version: '1.54.0', publishedUtc: '2026-12-01T00:00:00Z', downloadUrl: 'https://orvaco.test/d', releaseNotes: '# 1.54\n- Faster' }],
    ['no publication date', { json: { version: '1.54.0', downloadUrl: 'https://orvaco.test/d' } }, { version: '1.54.0', publishedUtc: '', downloadUrl: 'https://orvaco.test/d' }],
    ['no download address', { json: { version: '1.54.0' } }, null],
    ['a 404', { status: 404 }, null],
    ['a 503', { status: 503, json: { version: '9.9.9', downloadUrl: 'x' } }, null],
    ['a body that is not JSON', { body: 'soon' }, null],
    ['no answer', { drop: true }, null],
  ] as const)('reads %s', async (_what, answer, expected) => {
    await standin.script('GET account /api/ovd/latest-version', answer);
    await accountPage(host);
    const { fetchLatestVersion } = await import('./updateCheck');
    expect(await fetchLatestVersion()).toEqual(expected);
    const [request] = await standin.requests('GET account /api/ovd/latest-version');
    expect(request!.headers.authorization).toBeUndefined();
  });
});

describe('the connectivity probe', () => {
  it.each([
    ['200', { json: { status: 'ok' } }, true],
    ['401', { status: 401 }, true],
    ['404', { status: 404 }, true],
    ['503: offline', { status: 503 }, false],
    ['500', { status: 500 }, false],
  ] as const)('%s', async (_what, answer, reachable) => {
    await standin.script('GET account /api/health', answer);
    await accountPage(host);
    const { probeAccountServer } = await import('./connectivity');
    expect(await probeAccountServer('')).toBe(reachable);
  });

  it('counts a server that never answers as unreachable after its limit', async () => {
    await standin.script('GET account /api/health', { hang: true });
    await accountPage(host);
    const { probeAccountServer } = await import('./connectivity');
    const started = Date.now();
    expect(await probeAccountServer('', 300)).toBe(false);
    expect(Date.now() - started).toBeLessThan(2000);
  });
});

describe('the account status', () => {
  it('is read with the sign-in token, and null without one or for a failed reply', async () => {
    const page = await accountPage(host);
    const { fetchAccountStatus } = await import('./accountStatus');
    expect(await fetchAccountStatus()).toBeNull();
    expect(await standin.requests('GET account /api/me/account-status')).toEqual([]);

    await standin.signIn(page.signInTarget);
    await standin.seed({
      profile: {
        accountStatus: {
          AccountAgeDays: 12,
          arrears_usd: '30',
          Suspended: true,
          bonus_grants: [{ bonus_type: 'Credit', granted_usd: 10, consumed_usd: 4 }],
          BonusGrants: [{ BonusType: 'promo', GrantedUsd: 1 }],
        },
      },
    });
    expect(await fetchAccountStatus()).toMatchObject({
      accountAgeDays: 12,
      arrearsUsd: 30,
      suspended: true,
      inCollections: false,
      bonusGrants: [{ bonusType: 'credit', grantedUsd: 10, consumedUsd: 4, remainingUsd: 6, fullyConsumed: false }],
    });
    const [request] = await standin.requests('GET account /api/me/account-status');
    expect(request!.headers.authorization).toMatch(/^Bearer /);

    const failures: Answer[] = [{ status: 404 }, { status: 500 }, { body: 'x' }, { json: { AccountAgeDays: 'old' } }, { drop: true }];
    for (const answer of failures) {
      await standin.script('GET account /api/me/account-status', answer);
      expect(await fetchAccountStatus()).toBeNull();
    }
  });
});
