// Buying credits: the amount rules and money of the dialog, and every result
// of createCheckout against the harness and the stand-in.
import { describe, expect, it } from 'vitest';
import { type Answer } from '../../tests/e2e/lib/standin.mjs';
import { useCatalogueServices } from '../test/cataloguePage';
import { balanceTone, checkAmount, formatDialogMoney, parseCustomAmount } from './checkout';

describe('the amount', () => {
  it.each([
    ['12,5', 12.5],
    ['1,000,5', 1],
    ['1.5', 1.5],
    [' 42 ', 42],
    ['7usd', 7],
    ['-3', -3],
    ['usd', null],
    [',', null],
    ['', null],
  ])('the text %j reads as %j', (text, n) => {
    expect(parseCustomAmount(text)).toBe(n);
  });

  it.each([
    ['blank: the preset', '  ', 25, 5, { amount: 25, fault: null }],
    ['the preset at the minimum', '', 5, 5, { amount: 5, fault: null }],
    ['a custom amount over the preset', '12,5', 10, 5, { amount: 12.5, fault: null }],
    ['letters: no number, no warning', 'abc', 10, 5, { amount: null, fault: null }],
    ['zero', '0', 10, 5, { amount: 0, fault: 'nonPositive' }],
    ['negative', '-1', 10, 5, { amount: -1, fault: 'nonPositive' }],
    ['the maximum', '10000', 10, 5, { amount: 10000, fault: null }],
    ['over the maximum', '10000.01', 10, 5, { amount: 10000.01, fault: 'overMax' }],
    ['under the minimum', '4.99', 10, 5, { amount: 4.99, fault: 'underMin' }],
    ['under a raised minimum', '', 10, 20, { amount: 10, fault: 'underMin' }],
  ])('%s', (_, text, preset, min, check) => {
    expect(checkAmount(text, preset, min)).toEqual(check);
  });

  it.each([
    [5, '$5.0000'],
    [10000, '$10000.0000'],
    [0.5, '$0.500000'],
    [0, '$0.000000'],
    [-2, '$-2.0000'],
  ])('money %s is %s', (usd, text) => {
    expect(formatDialogMoney(usd)).toBe(text);
  });

  it.each([
    ['a low-balance refusal', 50, 'lowBalance', 1, 5, 'critical'],
    ['under the critical level', 0.5, 'userInitiated', 1, 5, 'critical'],
    ['negative: not critical by level', -1, 'userInitiated', 1, 5, 'plain'],
    ['between the levels', 1, 'userInitiated', 1, 5, 'low'],
    ['between, without a warning level', 1, 'userInitiated', 1, null, 'plain'],
    ['at the warning level', 5, 'userInitiated', 1, 5, 'plain'],
    ['no levels', 0, null, null, null, 'plain'],
  ] as const)('the balance is %s', (_, balance, reason, critical, warn, tone) => {
    expect(balanceTone(balance, reason, critical, warn)).toBe(tone);
  });
});

describe('createCheckout', () => {
  const CHECKOUT = 'POST account /api/checkout/create';

  const s = useCatalogueServices();

  it('posts the amount with the token and answers the checkout address', async () => {
    const result = await s.page.checkout.createCheckout(12.5);
    const [post] = await s.standin.requests(CHECKOUT);
    expect(post?.json).toEqual({ amount_usd: 12.5 });
    expect(post?.headers).toMatchObject({ 'content-type': 'application/json', accept: 'application/json' });
    expect(post?.headers.authorization).toMatch(/^Bearer /);
    expect(result).toEqual({ ok: true, url: (await s.standin.state()).catalogue.checkouts[0]?.url });
  });

  it.each<[string, Answer, unknown]>([
    ['Url', { json: { Url: 'https://orvaco.test/c/1' } }, { ok: true, url: 'https://orvaco.test/c/1' }],
    ['session_url', { json: { session_url: 'https://orvaco.test/c/2' } }, { ok: true, url: 'https://orvaco.test/c/2' }],
    ['SessionUrl alone', { status: 201, json: { SessionUrl: 'https://orvaco.test/c/3' } }, { ok: true, url: 'https://orvaco.test/c/3' }],
    ['url before the others', { json: { SessionUrl: 'b', url: 'a' } }, { ok: true, url: 'a' }],
    ['no address', { json: { id: 'cs_1' } }, { ok: false, code: 'server', message: 'no url in response' }],
    ['a 400 with its text', { status: 400, body: 'Minimum is $5' }, { ok: false, code: 'under_min', message: 'Minimum is $5' }],
    ['a 404', { status: 404 }, { ok: false, code: 'endpoint_missing' }],
    ['a 500', { status: 500, body: 'boom' }, { ok: false, code: 'server', message: 'HTTP 500' }],
    ['a 302', { status: 302, headers: { Location: '/x' } }, { ok: false, code: 'server', message: 'HTTP 302' }],
  ])('%s', async (_, answer, result) => {
    await s.standin.script(CHECKOUT, answer);
    expect(await s.page.checkout.createCheckout(10)).toEqual(result);
  });

  it('is network for a 2xx that is not JSON and for a dropped call, with the error’s text', async () => {
    await s.standin.script(CHECKOUT, [{ body: 'ok' }, { drop: true }]);
    expect(await s.page.checkout.createCheckout(10)).toMatchObject({ ok: false, code: 'network', message: expect.stringContaining('JSON') });
    expect(await s.page.checkout.createCheckout(10)).toMatchObject({ ok: false, code: 'network', message: expect.any(String) });
  });

  it('is unauthenticated without a token, and asks nothing', async () => {
    await s.page.keyring.delete('AUTH_TOKEN');
    expect(await s.page.checkout.createCheckout(10)).toEqual({ ok: false, code: 'unauthenticated' });
    expect(await s.standin.requests(CHECKOUT)).toEqual([]);
  });
});
