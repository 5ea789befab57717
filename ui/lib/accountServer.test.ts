// The account server's common ground: one origin for every path, the
// sign-in authority and the outbox; the authorised request; tolerant
// reading of replies.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { buildConfig } from '../buildConfig';
import { Standin } from '../../tests/e2e/lib/standin.mjs';
import { accountPage } from '../test/accountPage';
import { installMemoryStorage } from '../test/memoryStorage';
import { startTestHost, type TestHost } from '../test/testHost';
import {
  accountOrigin,
  memberSpellings,
  pickBool,
  pickNonEmptyText,
  pickNumber,
  pickText,
} from './accountServer';

const site = buildConfig.OVD_SITE_ORIGIN;

describe('the account server origin', () => {
  it.each([
    [`https://${buildConfig.OVD_SITE_HOST}/api/auth`, `https://${buildConfig.OVD_SITE_HOST}`],
    ['https://Accounts.Example.com:8443/api/auth?x=1#y', 'https://accounts.example.com:8443'],
    ['https://accounts.example.com:443/api/auth', 'https://accounts.example.com'],
    ['', new URL(buildConfig.OVD_DEFAULT_SIGNIN_URL).origin],
    ['not an address', site],
    ['mailto:someone@example.com', site],
  ])('of the sign-in address %j is %j', (authUrl, origin) => {
    expect(accountOrigin(authUrl)).toBe(origin);
  });

  it('is the base of the authority, of account paths and of outbox addresses alike', async () => {
    installMemoryStorage();
    const host = await startTestHost();
    try {
      const { store, accountServer } = await accountPage(host);
      store.setState({ authUrl: 'https://accounts.example.com:8443/api/auth' });
      expect(accountServer.getApiOrigin()).toBe('https://accounts.example.com:8443');
      expect(accountServer.getSiteOrigin()).toBe('https://accounts.example.com:8443');
      expect(accountServer.getAuthBaseUrl()).toBe('https://accounts.example.com:8443/');
      expect(accountServer.accountAddress('/api/me/theme')).toBe('https://accounts.example.com:8443/api/me/theme');
      expect(accountServer.accountAddress('api/me/theme')).toBe('https://accounts.example.com:8443/api/me/theme');
      expect(accountServer.accountAddress('HTTPS://elsewhere.example/x')).toBe('HTTPS://elsewhere.example/x');
      expect(accountServer.isAccountAddress('https://accounts.example.com:8443/api/me')).toBe(true);
      expect(accountServer.isAccountAddress('https://accounts.example.com/api/me')).toBe(false);
      expect(accountServer.isAccountAddress('https://accounts.example.com:8443.evil.example/api')).toBe(false);
    } finally {
      await host.stop();
    }
  });
});

describe('reading replies', () => {
  it('tries the camelCase, snake_case and PascalCase spellings in that order', () => {
    expect(memberSpellings('totalAvailableUsd')).toEqual(['totalAvailableUsd', 'total_available_usd', 'TotalAvailableUsd']);
    expect(memberSpellings('id')).toEqual(['id', 'Id']);
  });

  it.each([
    [{ agent_id: 7 }, 'agentId', 7],
    [{ AgentId: 1.5, agent_id: 'x' }, 'agentId', 1.5],
    [{ agentId: Number.NaN, AgentId: 3 }, 'agentId', 3],
    [{ agentId: Infinity }, 'agentId', undefined],
    [{ agentId: '4' }, 'agentId', undefined],
    [null, 'agentId', undefined],
    [[1], 'agentId', undefined],
  ])('pickNumber(%j, %j) is %j: finite numbers only', (record, name, value) => {
    expect(pickNumber(record, name)).toBe(value);
  });

  it('takes text, non-empty text and booleans only where they are', () => {
    const r = { agentCode: '', agent_code: 'AC-1', IsAgent: true, is_agent: 'yes' };
    expect(pickText(r, 'agentCode')).toBe('');
    expect(pickNonEmptyText(r, 'agentCode')).toBe('AC-1');
    expect(pickBool(r, 'isAgent')).toBe(true);
    expect(pickBool({ isAgent: 1 }, 'isAgent')).toBeUndefined();
    expect(pickNumber({ pct: 0, Pct: 5 }, 'pct', (n) => n > 0)).toBe(5);
  });
});

describe('accountRequest', () => {
  let standin: Standin;
  let host: TestHost;
  beforeAll(async () => {
    standin = await Standin.start();
  });
  afterAll(async () => {
    await standin?.stop();
  });
  beforeEach(async () => {
    await standin.reset();
    installMemoryStorage();
    host = await startTestHost({ env: standin.env() });
  });
  afterEach(async () => {
    await host.stop();
  });

  it('sends the bearer token and Accept, and sends nothing without a token', async () => {
    const { accountServer } = await accountPage(host);
    expect(await accountServer.accountRequest(null, '/api/me')).toBeNull();
    expect(await accountServer.accountRequest('', '/api/me')).toBeNull();
    expect(await standin.requests()).toEqual([]);

    const { access_token: token } = await standin.issueTokens();
    const reply = await accountServer.accountRequest(token, 'api/me');
    expect(reply!.status).toBe(200);
    const [logged] = await standin.requests('GET account /api/me');
    expect(logged!.headers).toMatchObject({ authorization: `Bearer ${token}`, accept: 'application/json' });
    expect(logged!.body).toBe('');
  });
});
