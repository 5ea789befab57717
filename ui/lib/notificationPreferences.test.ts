// The account's e-mail alert preferences against the harness and the
// stand-in: what each answer reads as, what is sent, and that nothing is
// sent signed out.
import { describe, expect, it } from 'vitest';
import type { Answer } from '../../tests/e2e/lib/standin.mjs';
import { useAccountStandin } from '../test/accountFixture';
import { accountPage } from '../test/accountPage';
import type { NotificationPreferences } from './notificationPreferences';

const fx = useAccountStandin();
const GET = 'GET account /api/me/notification-preferences';
const PUT = 'PUT account /api/me/notification-preferences';

async function service({ signedIn = true } = {}) {
  const page = await accountPage(fx.host);
  if (signedIn) await fx.standin.signIn(page.signInTarget);
  return import('./notificationPreferences');
}

const bearer = (headers: Record<string, string>) => headers.authorization?.replace(/^Bearer standin-at-.*$/, 'Bearer <token>');

describe('fetchNotificationPreferences', () => {
  const all = (emailWarn: boolean, emailCritical: boolean, emailEmpty: boolean, emailBonusHalfBurned: boolean) => ({
    emailWarn,
    emailCritical,
    emailEmpty,
    emailBonusHalfBurned,
  });

  it.each<[string, Answer | null, NotificationPreferences | null]>([
    ['the account’s defaults', null, all(true, true, true, false)],
    ['only emailWarn off', { json: { emailWarn: false } }, all(false, true, true, false)],
    ['null and non-boolean members', { json: { emailWarn: null, emailCritical: 'false', emailEmpty: 0, emailBonusHalfBurned: true } }, all(true, true, true, true)],
    ['PascalCase members', { json: { EmailWarn: false, EmailBonusHalfBurned: true } }, all(false, true, true, true)],
    ['a 201 without members', { status: 201, json: {} }, all(true, true, true, false)],
    ['a 404', { status: 404, json: { error: 'not_found' } }, null],
    ['a 401', { status: 401, json: { error: 'invalid_token' } }, null],
    ['a 500', { status: 500, body: 'oops' }, null],
    ['a body that is not JSON', { body: '<html>maintenance</html>' }, null],
    ['a JSON list', { json: [true, true, true, false] }, null],
    ['a dropped connection', { drop: true }, null],
  ])('reads %s', async (_what, answer, expected) => {
    const { fetchNotificationPreferences } = await service();
    if (answer) await fx.standin.script(GET, answer);
    expect(await fetchNotificationPreferences()).toEqual(expected);
    const [request] = await fx.standin.requests(GET);
    expect([request!.query, bearer(request!.headers), request!.headers.accept, request!.body]).toEqual([
      '',
      'Bearer <token>',
      'application/json',
      '',
    ]);
  });

  it('answers null signed out and sends nothing', async () => {
    const { fetchNotificationPreferences } = await service({ signedIn: false });
    expect(await fetchNotificationPreferences()).toBeNull();
    expect(await fx.standin.requests()).toEqual([]);
  });
});

describe('saveNotificationPreferences', () => {
  const chosen: NotificationPreferences = { emailWarn: false, emailCritical: true, emailEmpty: false, emailBonusHalfBurned: true };

  it.each<[string, Answer | null, boolean]>([
    ['stored by the server', null, true],
    ['a 204', { status: 204 }, true],
    ['a 400', { status: 400, json: { error: 'bad' } }, false],
    ['a 404', { status: 404 }, false],
    ['a 503', { status: 503, body: 'later' }, false],
    ['a dropped connection', { drop: true }, false],
  ])('sends all four members as JSON: %s', async (_what, answer, expected) => {
    const { saveNotificationPreferences } = await service();
    if (answer) await fx.standin.script(PUT, answer);
    // Members beyond the four are not sent.
    expect(await saveNotificationPreferences({ ...chosen, sms: true } as NotificationPreferences)).toBe(expected);
    const [request] = await fx.standin.requests(PUT);
    expect(request!.body).toBe('{"emailWarn":false,"emailCritical":true,"emailEmpty":false,"emailBonusHalfBurned":true}');
    expect([bearer(request!.headers), request!.headers.accept, request!.headers['content-type']]).toEqual([
      'Bearer <token>',
      'application/json',
      'application/json',
    ]);
    if (answer === null) expect((await fx.standin.state()).profile.notificationPreferences).toEqual(chosen);
  });

  it('answers false signed out and sends nothing', async () => {
    const { saveNotificationPreferences } = await service({ signedIn: false });
    expect(await saveNotificationPreferences(chosen)).toBe(false);
    expect(await fx.standin.requests()).toEqual([]);
  });

  it('reads back what it saved', async () => {
    const { fetchNotificationPreferences, saveNotificationPreferences } = await service();
    expect(await saveNotificationPreferences(chosen)).toBe(true);
    expect(await fetchNotificationPreferences()).toEqual(chosen);
  });
});
