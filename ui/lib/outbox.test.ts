// The outbox against the harness's database and the stand-in: queuing with
// de-duplication, the direct attempt, queued delivery with its key, outcome
// classes, the retry schedule and dead rows, the pass order, damaged rows
// and the worker's triggers.
import { setTimeout as realSleep } from 'node:timers/promises';
import { describe, expect, it, vi } from 'vitest';
import { type Answer } from '../../tests/e2e/lib/standin.mjs';
import { untilInRealTime, useAccountStandin } from '../test/accountFixture';
import { accountPage, type AccountPage } from '../test/accountPage';

const fx = useAccountStandin();

const MINUTE = 60_000;
const useFakeClock = () =>
  vi.useFakeTimers({ now: Date.parse('2026-03-01T12:00:00.000Z'), toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });

async function signedInPage(): Promise<AccountPage> {
  const page = await accountPage(fx.host);
  await page.signInWith(fx.standin);
  return page;
}

const themeWrite = (theme: string) => ({ endpoint: '/api/me/theme', method: 'PUT', body: { theme }, kind: 'theme', dedupeKey: 'theme' });
const themePuts = () => fx.standin.requests('PUT account /api/me/theme');

describe('enqueueOutbox', () => {
  it('stores a row due now; a second write of the same kind and key replaces the first', async () => {
    useFakeClock();
    const page = await signedInPage();
    const first = await page.outbox.enqueueOutbox(themeWrite('light'));
    const second = await page.outbox.enqueueOutbox(themeWrite('dark'));
    const other = await page.outbox.enqueueOutbox({ endpoint: 'https://x.example/y', method: 'PUT', body: 'plain text', kind: 'autotopup' });
    expect(second).not.toBe(first);
    expect(await page.outbox.listOutbox()).toEqual([
      {
        id: second, endpoint: '/api/me/theme', method: 'PUT', body: '{"theme":"dark"}', headers: {},
        createdAt: '2026-03-01T12:00:00.000Z', attempts: 0, nextRetryAt: '2026-03-01T12:00:00.000Z', lastError: null,
        kind: 'theme', dedupeKey: 'theme',
      },
      expect.objectContaining({ id: other, body: 'plain text', dedupeKey: null }),
    ]);
    expect(second).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  it('never stores a credential header, and names each one it drops', async () => {
    const page = await signedInPage();
    await page.outbox.enqueueOutbox({
      ...themeWrite('dark'),
      headers: { Authorization: 'Bearer at-1', 'x-orva-key': 'orva_sk_1', 'X-API-Key': 'k', Cookie: 'c=1', 'Proxy-Authorization': 'p', 'X-Trace': 't' },
    });
    const raw = await page.raw();
    expect(await raw.select('SELECT headers FROM outbox', [])).toEqual([{ headers: '{"X-Trace":"t"}' }]);
    for (const name of ['Authorization', 'x-orva-key', 'X-API-Key', 'Cookie', 'Proxy-Authorization']) {
      expect(fx.lines.some((l) => l.level === 'warn' && l.text.includes(`secret header ${name} `))).toBe(true);
    }
  });

  it('with nobody signed in queues nothing, for the write would belong to no account', async () => {
    const page = await accountPage(fx.host);
    await expect(page.outbox.enqueueOutbox(themeWrite('dark'))).rejects.toThrow(
      '[outbox] nobody is signed in: the theme write is not queued',
    );
    expect(await (await page.raw()).select('SELECT id FROM outbox', [])).toEqual([]);
    expect([await page.outbox.countPendingOutbox(), await page.outbox.countDeadOutbox()]).toEqual([0, 0]);
  });
});

describe('sendOrEnqueue', () => {
  it.each<[string, boolean, number, Answer]>([
    ['204', true, 0, { status: 204 }],
    ['400', false, 0, { status: 400, json: { error: 'bad theme' } }],
    ['500', false, 1, { status: 500 }],
    ['429', false, 1, { status: 429 }],
    ['a dropped connection', false, 1, { drop: true }],
  ])('answered %s: landed %s, rows queued %i', async (_what, landed, queued, answer) => {
    const page = await signedInPage();
    await fx.standin.script('PUT account /api/me/theme', answer);
    expect(await page.outbox.sendOrEnqueue(themeWrite('dark'))).toBe(landed);
    expect(await page.outbox.countPendingOutbox()).toBe(queued);
    const [put] = await themePuts();
    expect(put!.headers.authorization).toMatch(/^Bearer standin-at-/);
    expect(put!.headers['content-type']).toBe('application/json');
    expect(put!.headers).not.toHaveProperty('idempotency-key');
  });

  it('logs why it queues or refuses', async () => {
    const page = await signedInPage();
    await fx.standin.script('PUT account /api/me/theme', [{ status: 400 }, { drop: true }]);
    await page.outbox.sendOrEnqueue(themeWrite('dark'));
    await page.outbox.sendOrEnqueue(themeWrite('dark'));
    const warnings = fx.lines.filter((l) => l.level === 'warn').map((l) => l.text);
    expect(warnings[0]).toBe('[outbox] theme PUT answered 400: NOT enqueuing (non-retryable)');
    expect(warnings[1]).toMatch(/^\[outbox\] theme: direct attempt threw, falling back to queue: Request failed: /);
  });

  it('drops the older queued write of its kind once a newer one lands, so the older cannot undo it', async () => {
    const page = await signedInPage();
    await page.outbox.enqueueOutbox(themeWrite('light'));
    expect(await page.outbox.sendOrEnqueue(themeWrite('dark'))).toBe(true);
    expect(await page.outbox.listOutbox()).toEqual([]);
    await page.outbox.drainOutbox();
    expect((await themePuts()).map((p) => p.json)).toEqual([{ theme: 'dark' }]);
  });
});

describe('delivery of queued rows', () => {
  it('sends the row with Accept, its headers, Content-Type, the token and the row id as Idempotency-Key', async () => {
    const page = await signedInPage();
    const id = await page.outbox.enqueueOutbox({ ...themeWrite('dark'), endpoint: 'api/me/theme', headers: { 'X-Trace': 't' } });
    await page.outbox.drainOutbox();
    const [put] = await themePuts();
    expect(put!.path).toBe('/api/me/theme');
    expect(put!.headers).toMatchObject({
      accept: 'application/json',
      'x-trace': 't',
      'content-type': 'application/json',
      authorization: expect.stringMatching(/^Bearer standin-at-/),
      'idempotency-key': id,
    });
    expect(await page.outbox.listOutbox()).toEqual([]);
  });

  it('sends the sign-in token to the account server only, and without a token sends none', async () => {
    const page = await signedInPage();
    await page.outbox.enqueueOutbox({ endpoint: `https://${new URL(page.store.getState().orvaEndpoint).host}/v1/hook`, method: 'PUT', body: { x: 1 }, kind: 'x' });
    await page.outbox.drainOutbox();
    const [elsewhere] = await fx.standin.requests({ path: '/v1/hook' });
    expect(elsewhere!.headers).not.toHaveProperty('authorization');
    expect(elsewhere!.headers['idempotency-key']).toBeTruthy();

    await page.keyring.delete('AUTH_TOKEN');
    await page.outbox.enqueueOutbox(themeWrite('dark'));
    await page.outbox.drainOutbox();
    const [anonymous] = await themePuts();
    expect(anonymous!.headers).not.toHaveProperty('authorization');
    expect(await page.outbox.listOutbox()).toMatchObject([{ attempts: 1, lastError: expect.stringMatching(/^HTTP 401: /) }]);
  });

  it.each<[string, 'deleted' | 'retried', Answer]>([
    ['200', 'deleted', { status: 200 }],
    ['204', 'deleted', { status: 204 }],
    ['404', 'deleted', { status: 404, body: 'gone' }],
    ['422', 'deleted', { status: 422 }],
    ['302', 'retried', { status: 302, headers: { Location: '/elsewhere' } }],
    ['401', 'retried', { status: 401 }],
    ['408', 'retried', { status: 408 }],
    ['425', 'retried', { status: 425 }],
    ['429', 'retried', { status: 429 }],
    ['500', 'retried', { status: 500 }],
    ['503', 'retried', { status: 503, body: 'down for maintenance' }],
    ['a dropped connection', 'retried', { drop: true }],
  ])('answered %s, the row is %s', async (_what, outcome, answer) => {
    useFakeClock();
    const page = await signedInPage();
    await page.outbox.enqueueOutbox(themeWrite('dark'));
    await fx.standin.script('PUT account /api/me/theme', answer);
    await page.outbox.drainOutbox();
    if (outcome === 'deleted') {
      expect(await page.outbox.listOutbox()).toEqual([]);
      expect([await page.outbox.countPendingOutbox(), await page.outbox.countDeadOutbox()]).toEqual([0, 0]);
    } else {
      const [row] = await page.outbox.listOutbox();
      expect(row).toMatchObject({ attempts: 1, nextRetryAt: '2026-03-01T12:01:00.000Z' });
      expect(row!.lastError).toMatch(answer.drop ? /^Request failed: / : new RegExp(`^HTTP ${answer.status}: ${answer.body ?? ''}`));
    }
  });

  it('waits 1, 5, 15, 60 and 240 minutes, then keeps the row dead after the sixth failure', async () => {
    useFakeClock();
    const page = await signedInPage();
    await page.outbox.enqueueOutbox(themeWrite('dark'));
    await fx.standin.script('PUT account /api/me/theme', { status: 503, body: `busy ${'.'.repeat(300)}`, forever: true });
    const waits = [1, 5, 15, 60, 240];
    for (const [i, wait] of waits.entries()) {
      await page.outbox.drainOutbox();
      const [row] = await page.outbox.listOutbox();
      expect(row!.attempts).toBe(i + 1);
      expect(Date.parse(row!.nextRetryAt) - Date.now()).toBe(wait * MINUTE);
      vi.setSystemTime(Date.now() + wait * MINUTE - 1);
      await page.outbox.drainOutbox();
      expect(await themePuts(), 'not before its time').toHaveLength(i + 1);
      vi.setSystemTime(Date.now() + 1);
    }
    const lastRetry = (await page.outbox.listOutbox())[0]!.nextRetryAt;
    await page.outbox.drainOutbox();
    expect(await page.outbox.listOutbox()).toMatchObject([
      { attempts: 6, nextRetryAt: lastRetry, lastError: `HTTP 503: ${`busy ${'.'.repeat(300)}`.slice(0, 200)}` },
    ]);
    expect([await page.outbox.countPendingOutbox(), await page.outbox.countDeadOutbox()]).toEqual([0, 1]);
    expect(fx.lines.some((l) => l.text.startsWith('[outbox] theme: gave up after 6 attempts: HTTP 503: busy'))).toBe(true);
    vi.setSystemTime(Date.now() + 10_000 * MINUTE);
    await page.outbox.drainOutbox();
    expect(await themePuts()).toHaveLength(6);
  });

  it('delivers at the sixth attempt after five 429 answers', async () => {
    useFakeClock();
    const page = await signedInPage();
    await page.outbox.enqueueOutbox(themeWrite('dark'));
    await fx.standin.script('PUT account /api/me/theme', { status: 429, times: 5 });
    for (let i = 0; i < 6; i++) {
      await page.outbox.drainOutbox();
      vi.setSystemTime(Date.now() + 240 * MINUTE);
    }
    expect(await themePuts()).toHaveLength(6);
    expect(await page.outbox.listOutbox()).toEqual([]);
    expect((await fx.standin.state()).profile.preferredTheme).toBe('dark');
  });

  it('ends the pass at a row that must wait; the row after it waits for the next pass', async () => {
    useFakeClock();
    const page = await signedInPage();
    await page.outbox.enqueueOutbox(themeWrite('dark'));
    vi.setSystemTime(Date.now() + 1);
    await page.outbox.enqueueOutbox({ endpoint: '/api/me/culture', method: 'PUT', body: { culture: 'nb-NO' }, kind: 'language', dedupeKey: 'language' });
    await fx.standin.script('PUT account /api/me/theme', { status: 503 });
    await page.outbox.drainOutbox();
    expect(await fx.standin.requests('PUT account /api/me/culture')).toEqual([]);
    await page.outbox.drainOutbox();
    expect(await fx.standin.requests('PUT account /api/me/culture')).toHaveLength(1);
    expect((await page.outbox.listOutbox()).map((r) => r.kind)).toEqual(['theme']);
  });

  it('drops a row whose stored headers are damaged, with its log line, and goes on', async () => {
    const page = await signedInPage();
    const bad = await page.outbox.enqueueOutbox(themeWrite('light'));
    const raw = await page.raw();
    await raw.execute('UPDATE outbox SET headers = $1 WHERE id = $2', ['{not json', bad]);
    await page.outbox.enqueueOutbox({ endpoint: '/api/me/culture', method: 'PUT', body: { culture: 'nb-NO' }, kind: 'language' });
    await page.outbox.drainOutbox();
    expect(await page.outbox.listOutbox()).toEqual([]);
    expect(await themePuts()).toEqual([]);
    expect(await fx.standin.requests('PUT account /api/me/culture')).toHaveLength(1);
    expect(fx.lines.some((l) => l.text.startsWith(`[outbox] parseRow: corrupt headers for ${bad}, dropping row: `))).toBe(true);
  });

  it('runs one pass at a time in a page', async () => {
    const page = await signedInPage();
    await page.outbox.enqueueOutbox(themeWrite('dark'));
    await fx.standin.script('PUT account /api/me/theme', { pass: true, delay_ms: 200 });
    await Promise.all([page.outbox.drainOutbox(), page.outbox.drainOutbox()]);
    expect(await themePuts()).toHaveLength(1);
  });
});

describe('startOutboxWorker', () => {
  it('drains at once, every minute, and on focus or visibility while the document is visible', async () => {
    useFakeClock();
    const win = new EventTarget();
    const doc = Object.assign(new EventTarget(), { visibilityState: 'visible' });
    vi.stubGlobal('window', win);
    vi.stubGlobal('document', doc);
    const page = await signedInPage();
    // A trigger during a pass is dropped, so each step waits for the pass to
    // end (its row deleted), not only for its request.
    const untilPuts = async (n: number) => {
      await untilInRealTime(async () => (await themePuts()).length >= n && (await page.outbox.listOutbox()).length === 0);
      expect(await themePuts()).toHaveLength(n);
    };
    await page.outbox.enqueueOutbox(themeWrite('dark'));
    page.outbox.startOutboxWorker();
    page.outbox.startOutboxWorker();
    await untilPuts(1);
    expect(vi.getTimerCount()).toBe(1);

    await page.outbox.enqueueOutbox(themeWrite('light'));
    await vi.advanceTimersByTimeAsync(MINUTE);
    await untilPuts(2);

    await page.outbox.enqueueOutbox(themeWrite('dark'));
    win.dispatchEvent(new Event('focus'));
    await untilPuts(3);

    doc.visibilityState = 'hidden';
    await page.outbox.enqueueOutbox(themeWrite('light'));
    win.dispatchEvent(new Event('focus'));
    doc.dispatchEvent(new Event('visibilitychange'));
    await realSleep(150);
    expect(await themePuts()).toHaveLength(3);
    doc.visibilityState = 'visible';
    doc.dispatchEvent(new Event('visibilitychange'));
    await untilPuts(4);
  });
});

describe('the writes of two accounts on one machine', () => {
  const A = { sub: 'user-a', email: 'a@example.com' };
  const B = { sub: 'user-b', email: 'b@example.com' };
  const autotopup = (enabled: boolean) => ({
    endpoint: '/api/me/autotopup', method: 'PUT', body: { enabled }, kind: 'autotopup', dedupeKey: 'autotopup',
  });

  type Who = 'A' | 'B';
  interface Machine {
    page: AccountPage;
    /** Signs `who` in as the sign-in view does, remembering the token it got. */
    signIn(who: Who): Promise<void>;
  }

  /**
   * A switched automatic top-up on while the server answered 503 (the write
   * is queued) and has a write given up on; A signed out, B signed in and
   * queued a theme. The log of requests starts empty.
   */
  async function twoAccounts(tokens: Map<string, Who>): Promise<Machine> {
    const page = await accountPage(fx.host);
    const signIn = async (who: Who) => {
      const set = await page.signInWith(fx.standin, { claims: who === 'A' ? A : B });
      tokens.set(`Bearer ${set.access_token}`, who);
    };
    await signIn('A');
    await fx.standin.script('PUT account /api/me/autotopup', { status: 503 });
    expect(await page.outbox.sendOrEnqueue(autotopup(true))).toBe(false);
    const given = await page.outbox.enqueueOutbox({ endpoint: '/api/me/currency', method: 'PUT', body: { currency: 'NOK' }, kind: 'currency', dedupeKey: 'currency' });
    await (await page.raw()).execute('UPDATE outbox SET attempts = 6 WHERE id = $1', [given]);
    await page.auth.logout();
    await signIn('B');
    await page.outbox.enqueueOutbox(themeWrite('light'));
    await fx.standin.clearRequests();
    return { page, signIn };
  }

  const drain = (m: Machine) => m.page.outbox.drainOutbox();
  const wipe = async (m: Machine) => void (await m.page.persistence.wipeAllUserData());

  it.each<[string, (m: Machine) => Promise<void>, { sent: [string, Who][]; rows: [string, string, number][]; counts: [number, number] }]>([
    ['B is signed in: the counts are B\'s alone', async () => undefined, {
      sent: [], rows: [['user-a', 'autotopup', 0], ['user-a', 'currency', 6], ['user-b', 'theme', 0]], counts: [1, 0],
    }],
    ['B drains: B\'s write goes with B\'s token, nothing of A\'s is sent', drain, {
      sent: [['PUT /api/me/theme', 'B']], rows: [['user-a', 'autotopup', 0], ['user-a', 'currency', 6]], counts: [0, 0],
    }],
    ['B switches its own top-up: A\'s queued one is not replaced', async (m) => {
      await m.page.outbox.enqueueOutbox(autotopup(false));
      await drain(m);
    }, {
      sent: [['PUT /api/me/theme', 'B'], ['PUT /api/me/autotopup', 'B']],
      rows: [['user-a', 'autotopup', 0], ['user-a', 'currency', 6]], counts: [0, 0],
    }],
    ['A signs in again and drains: A\'s write goes with A\'s token', async (m) => {
      await m.signIn('A');
      await drain(m);
    }, {
      sent: [['PUT /api/me/autotopup', 'A']], rows: [['user-a', 'currency', 6], ['user-b', 'theme', 0]], counts: [0, 1],
    }],
    ['B resets: B\'s rows go, A\'s stay', wipe, {
      sent: [], rows: [['user-a', 'autotopup', 0], ['user-a', 'currency', 6]], counts: [0, 0],
    }],
    ['A signs in again and resets: A\'s rows go, B\'s stay', async (m) => {
      await m.signIn('A');
      await wipe(m);
    }, {
      sent: [], rows: [['user-b', 'theme', 0]], counts: [0, 0],
    }],
    ['A\'s sign-in is stored while the database still names B: nothing is sent, nothing counts as tried', async (m) => {
      await fx.standin.signIn(m.page.signInTarget, { claims: A });
      await drain(m);
    }, {
      sent: [], rows: [['user-a', 'autotopup', 0], ['user-a', 'currency', 6], ['user-b', 'theme', 0]], counts: [1, 0],
    }],
  ])('%s', async (_what, act, expected) => {
    const tokens = new Map<string, Who>();
    const machine = await twoAccounts(tokens);
    await act(machine);
    const sent = (await fx.standin.requests({ method: 'PUT' })).map((r) => [`PUT ${r.path}`, tokens.get(r.headers.authorization ?? '')]);
    expect(sent).toEqual(expected.sent);
    const rows = await (await machine.page.raw()).select<{ user_id: string; kind: string; attempts: number }>(
      'SELECT user_id, kind, attempts FROM outbox ORDER BY user_id, kind',
    );
    expect(rows.map((r) => [r.user_id, r.kind, r.attempts])).toEqual(expected.rows);
    expect([await machine.page.outbox.countPendingOutbox(), await machine.page.outbox.countDeadOutbox()]).toEqual(expected.counts);
  });
});
