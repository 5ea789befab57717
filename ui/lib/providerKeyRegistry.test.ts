// The provider-key registry on the stand-in's account server, and how its
// records are read.
import { describe, expect, it } from 'vitest';
import { type Answer } from '../../tests/e2e/lib/standin.mjs';
import { useAccountStandin } from '../test/accountFixture';
import { accountPage, type AccountPage } from '../test/accountPage';
import { readRemoteProviderKey } from './providerKeyRegistry';

const fx = useAccountStandin({ secrets: ['sk-ant-api03-secret-key-1', 'sk-openai-secret-2'] });

async function signedInPage(): Promise<AccountPage> {
  const page = await accountPage(fx.host);
  await fx.standin.signIn(page.signInTarget);
  return page;
}

describe('the registry operations', () => {
  it('send nothing and answer null (false for a delete) without a sign-in token', async () => {
    const { registry } = await accountPage(fx.host);
    expect(await registry.listRemoteProviderKeys()).toBeNull();
    expect(await registry.createRemoteProviderKey('anthropic', 'sk-ant-api03-secret-key-1')).toBeNull();
    expect(await registry.updateRemoteProviderKey('anthropic', { active: false })).toBeNull();
    expect(await registry.deleteRemoteProviderKey('anthropic')).toBe(false);
    expect(await registry.testRemoteProviderKey('anthropic')).toBeNull();
    expect(await fx.standin.requests()).toEqual([]);
  });

  it('create, list, update, test and delete a key, which the server keeps as a prefix only', async () => {
    const { registry } = await signedInPage();
    const created = await registry.createRemoteProviderKey('anthropic', 'sk-ant-api03-secret-key-1');
    expect(created).toMatchObject({ provider: 'anthropic', keyPrefix: 'sk-ant-a…', active: true, balanceUsd: null });
    expect(await registry.listRemoteProviderKeys()).toEqual([created]);
    expect(await registry.updateRemoteProviderKey('anthropic', { active: false })).toMatchObject({ active: false });
    expect(await registry.updateRemoteProviderKey('anthropic', { key: 'sk-openai-secret-2', active: true })).toMatchObject({
      keyPrefix: 'sk-opena…',
      active: true,
    });
    expect(await registry.testRemoteProviderKey('anthropic')).toEqual({ ok: true, status: 200, message: 'OK', testedAt: expect.any(String) });
    expect(await registry.deleteRemoteProviderKey('anthropic')).toBe(true);
    expect(await registry.deleteRemoteProviderKey('anthropic')).toBe(false);
    expect(await registry.listRemoteProviderKeys()).toEqual([]);

    const log = await fx.standin.requests();
    const sent = (i: number) => [log[i]!.method, log[i]!.path, log[i]!.body, log[i]!.headers['content-type'] ?? null];
    expect(sent(0)).toEqual(['POST', '/api/me/provider-keys', '{"provider":"anthropic","key":"sk-ant-api03-secret-key-1"}', 'application/json']);
    expect(sent(1)).toEqual(['GET', '/api/me/provider-keys', '', null]);
    expect(sent(2)).toEqual(['PUT', '/api/me/provider-keys/anthropic', '{"active":false}', 'application/json']);
    expect(sent(4)).toEqual(['POST', '/api/me/provider-keys/anthropic/test', '{}', 'application/json']);
    expect(sent(5)).toEqual(['DELETE', '/api/me/provider-keys/anthropic', '', null]);
    expect(log.every((e) => e.headers.authorization?.startsWith('Bearer ') && e.headers.accept === 'application/json')).toBe(true);
  });

  it('percent-encodes the provider in the path', async () => {
    const { registry } = await signedInPage();
    await registry.deleteRemoteProviderKey('my provider/x');
    const [request] = await fx.standin.requests();
    expect(request!.path).toBe('/api/me/provider-keys/my%20provider%2Fx');
  });

  it.each<[string, Answer, unknown]>([
    ['a PascalCase list', { json: { Keys: [{ Provider: 'openai', KeyPrefix: 'sk-p…', Active: true }] } }, [expect.objectContaining({ provider: 'openai', keyPrefix: 'sk-p…', active: true })]],
    ['a reply without a list', { json: { other: 1 } }, []],
    ['a 404', { status: 404, json: { keys: [] } }, null],
    ['a 500', { status: 500, json: { keys: [] } }, null],
    ['a body that is not JSON', { body: 'keys' }, null],
  ])('list reads %s', async (_what, answer, expected) => {
    const { registry } = await signedInPage();
    await fx.standin.script('GET account /api/me/provider-keys', answer);
    expect(await registry.listRemoteProviderKeys()).toEqual(expected);
  });

  it.each<[string, Answer, unknown]>([
    ['a JSON verdict', { json: { ok: false, status: 401, message: 'invalid key', testedAt: '2026-01-01T00:00:00Z' } }, { ok: false, status: 401, message: 'invalid key', testedAt: '2026-01-01T00:00:00Z' }],
    ['a JSON body without members', { status: 202, json: {} }, { ok: false, status: 202, message: '', testedAt: expect.any(String) }],
    ['a plain-text 500', { status: 500, body: 'boom' }, { ok: false, status: 500, message: 'HTTP 500', testedAt: expect.any(String) }],
    ['a plain-text 200', { body: 'fine' }, { ok: true, status: 200, message: 'OK', testedAt: expect.any(String) }],
    ['a dropped connection', { drop: true }, null],
  ])('test reads %s', async (_what, answer, expected) => {
    const { registry } = await signedInPage();
    await fx.standin.script('POST account /api/me/provider-keys/openai/test', answer);
    expect(await registry.testRemoteProviderKey('openai')).toEqual(expected);
  });
});

describe('readRemoteProviderKey', () => {
  it('reads camelCase or PascalCase members, a balance given as text, and defaults for the rest', () => {
    expect(readRemoteProviderKey({ Provider: 'openai', BalanceUsd: '3.5', LastTestStatus: 'ok', UpdatedAt: 'u' })).toEqual({
      provider: 'openai',
      keyPrefix: '',
      active: false,
      lastTestedAt: null,
      lastTestStatus: 'ok',
      balanceUsd: 3.5,
      balanceCheckedAt: null,
      balanceStatus: null,
      createdAt: '',
      updatedAt: 'u',
    });
    for (const [balance, read] of [[null, null], [7, 7], ['abc', null], ['', null], [Infinity, null]] as const) {
      expect(readRemoteProviderKey({ balanceUsd: balance }).balanceUsd).toBe(read);
    }
  });
});
