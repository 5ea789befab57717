// What a chat turn that fails looks like in the real test build against the
// OrvaCo stand-in, through the chat's input as a user meets it: every error
// of the proxy or the stream ends the turn with its text as the stored reply
// and the input free again, and starts the recovery it calls for (the
// buy-credits dialog, the rate-limit countdown, a new proxy key, renewed
// sign-in tokens and, when that fails, the expired-sign-in banner). Then the
// chat's own notices: the low-balance banner from the balance the proxy
// reports, the direct-mode notice and the drop overlay. Screenshots of each
// banner in both languages and themes.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { askInChat, dbRows, lastReplyText } from './lib/chat.mjs';
import { click, logOut, startSignedIn } from './lib/frame.mjs';
import { screens } from './lib/screens.mjs';
import { Standin } from './lib/standin.mjs';
import { textOf } from './lib/usageSession.mjs';
import { Driver, waitFor } from './lib/webdriver.mjs';

const CHAT = 'POST proxy /v1/chat/completions';
const TOKEN = 'POST account /connect/token';
const NEW_ORVA_KEY = 'orva_e2e_rotated_key_000000000000';

let standin;
let driver;
let session;
/** Every token and key the program held: none may reach a console line. */
const secrets = new Set([NEW_ORVA_KEY]);

const present = (selector) => session.execute('return !!document.querySelector(arguments[0])', [selector]);

const rows = (query, values) => dbRows(session, query, values);

/** Types the prompt and presses Enter; once the reply is in and the input free: the text on screen and the stored text. */
async function ask(text) {
  const reply = await askInChat(session, text);
  const [row] = await rows('SELECT content FROM messages WHERE id = $1', [reply.id]);
  return { shown: await lastReplyText(session), stored: row.content };
}

/** Clicks the button of that text inside the element. */
const clickButton = (selector, text) =>
  session.execute(
    `const b = [...document.querySelectorAll(arguments[0] + ' button')].find((b) => b.textContent === arguments[1] || b.getAttribute('aria-label') === arguments[1]);
     if (!b) throw new Error('no button ' + arguments[1]);
     b.click();`,
    [selector, text],
  );

before(async () => {
  standin = await Standin.start();
  // The conversation reaches five questions: its generated title.
  await standin.script(CHAT, {
    when: { body_contains: 'return a short, descriptive title for it' },
    json: { choices: [{ index: 0, message: { role: 'assistant', content: 'Failed turns' } }] },
  });
  // Low-balance levels for the banner: warn at 1.00, critical below 0.50.
  await standin.script('GET account /api/me/billing-settings', {
    json: { balanceWarnThresholdUsd: 1, balanceCriticalThresholdUsd: 0.5 },
    forever: true,
  });
  driver = await Driver.start({ env: standin.env() });
  session = await driver.newSession();
  await startSignedIn(session, standin);
  await session.waitForTestId('chat-view');
  secrets.add((await standin.state()).orva_key);
  secrets.add((await session.seam('auth.getAccessToken')).value);
});
after(async () => {
  if (session) await logOut(session).catch(() => undefined);
  await session?.close();
  const output = driver?.output ?? '';
  await driver?.stop();
  await standin?.stop();
  for (const secret of secrets) assert.equal(output.includes(secret), false, 'a console line holds a token or a proxy key');
});

describe('a failed turn', () => {
  it('out of credits: the stored reply says so and the buy-credits dialog opens', async () => {
    await standin.script(CHAT, { status: 402, json: { error: { message: 'Insufficient balance' } } });
    const { shown, stored } = await ask('Summarise the budget');
    assert.match(shown, /^⚠️ You are out of credits\. Top up at orvaco\.test to continue\.$/);
    assert.equal(stored, shown);
    await session.waitForTestId('buy-credits-modal');
    assert.deepEqual(await rows("SELECT tokens_saved, recall_count FROM messages WHERE content = $1", [shown]), [{ tokens_saved: 0, recall_count: 0 }]);
    await click(session, '[data-testid="buy-credits-modal"] button[aria-label="Close"]');
    await waitFor(async () => !(await present('[data-testid="buy-credits-modal"]')), { what: 'the dialog closed' });
  });

  it('rate limited: the stored reply and the countdown banner give the delay from the answer', async () => {
    await standin.script(CHAT, { status: 429, json: { error: { message: 'Too many requests' }, retry_after: 41.2 } });
    const { shown, stored } = await ask('Again please');
    assert.equal(shown, 'You hit your tier rate limit. Try again in 42s.');
    assert.equal(stored, shown);
    await session.waitForTestId('rate-limit-banner');
    assert.match(await textOf(session, '[data-testid="rate-limit-banner"]'), /Slow down — rate limit hit.*Try again in (4[0-2]|3\d)s\./);
    await screens(session, 'banner-rate-limit');
    await click(session, '[data-testid="rate-limit-banner"] button[aria-label="Close"]');
    await waitFor(async () => !(await present('[data-testid="rate-limit-banner"]')), { what: 'the banner closed' });
  });

  it('a rejected proxy key: a new key is fetched, the screen says so while the stored reply keeps the refreshing text', async () => {
    await standin.seed({ orva_key: NEW_ORVA_KEY });
    await standin.script(CHAT, { status: 401, json: { error: { code: 'invalid_orva_key', message: 'Invalid ORVA API key' } } });
    await standin.clearRequests();
    const { stored } = await ask('Key trouble?');
    assert.equal(stored, 'Your ORVA key was rejected by the server. Refreshing automatically…');
    await waitFor(
      async () => (await lastReplyText(session)) ===
        'A new ORVA key was fetched from orvaco.test. Please send your message again.',
      { what: 'the refreshed-key text on screen' },
    );
    assert.equal((await standin.requests('GET account /api/account/orva-key')).length, 1);
    // The next turn goes out with the new key.
    const next = await ask('Now?');
    assert.equal(next.stored, 'Now?');
    assert.equal((await standin.requests(CHAT)).at(-1).headers['x-orva-key'], NEW_ORVA_KEY);
  });

  it('an expired sign-in: the tokens are renewed in the background, and a failed renewal raises the banner', async () => {
    await standin.clearRequests();
    await standin.script(CHAT, { status: 401, json: { error: { message: 'token expired' } } });
    const renewed = await ask('Still there?');
    assert.equal(renewed.shown, 'Your session expired. Refreshing credentials — please send the message again.');
    assert.equal(renewed.stored, renewed.shown);
    const refresh = await standin.waitForRequest(TOKEN);
    assert.match(refresh.body, /grant_type=refresh_token/);
    assert.equal(await present('[data-testid="session-warning"]'), false);

    await standin.script(TOKEN, { status: 503, body: 'maintenance' });
    await standin.script(CHAT, { status: 401, json: { error: { message: 'token expired' } } });
    const failed = await ask('And now?');
    assert.equal(failed.stored, 'Your session expired. Refreshing credentials — please send the message again.');
    await session.waitForTestId('session-warning');
    assert.match(await textOf(session, '[data-testid="session-warning"]'), /Could not renew your session/);
    await screens(session, 'banner-session-warning');
    await clickButton('[data-testid="session-warning"]', 'Dismiss');
    await waitFor(async () => !(await present('[data-testid="session-warning"]')), { what: 'the banner dismissed' });
  });

  for (const [name, answer, text] of [
    ['a 500 with a plain-text body appends the API error and the body', { status: 500, body: 'upstream exploded' }, '⚠️ API error: upstream exploded'],
    [
      'a stream cut off after two pieces replaces them with the connection-lost text',
      { stream: { pieces: ['Half an ', 'answer'], gap_ms: 40, end: 'drop' } },
      'Connection to the Orva service was lost. Please try again in a moment.',
    ],
  ]) {
    it(name, async () => {
      await standin.script(CHAT, answer);
      const { shown, stored } = await ask(`Case: ${name.slice(0, 20)}`);
      assert.equal(shown, text);
      assert.equal(stored, text);
    });
  }
});

describe('the chat\'s notices', () => {
  it('shows the low-balance banner when the proxy reports a balance under the levels, until dismissed', async () => {
    await standin.script(CHAT, { stream: { pieces: ['Done.'] }, headers: { 'X-Orva-Balance-After': '0.40' } });
    await ask('Spend a little');
    await session.waitForTestId('low-balance-banner');
    assert.equal(await session.execute('return document.querySelector(\'[data-testid="low-balance-banner"]\').dataset.severity'), 'critical');
    assert.match(await textOf(session, '[data-testid="balance-pill"]'), /\$0\.4000/);
    await screens(session, 'banner-low-balance');
    await clickButton('[data-testid="low-balance-banner"]', 'Dismiss');
    await waitFor(async () => !(await present('[data-testid="low-balance-banner"]')), { what: 'the banner dismissed' });
  });

  it('shows the direct-mode notice in own-key mode without the proxy, and its button turns the proxy on', async () => {
    await session.execute("window.__ovdTest.settings.getState().setApiMode('own-key'); window.__ovdTest.settings.getState().setUseProxy(false);");
    await session.waitForTestId('direct-mode-notice');
    assert.match(await textOf(session, '[data-testid="conversation-savings"]'), /Direct mode \(no savings\)/);
    await screens(session, 'banner-direct-mode');
    await clickButton('[data-testid="direct-mode-notice"]', 'Use the OrvaCo proxy');
    await waitFor(async () => !(await present('[data-testid="direct-mode-notice"]')), { what: 'the notice gone' });
    assert.equal(await session.execute('return window.__ovdTest.settings.getState().useProxy'), true);
    await session.execute("window.__ovdTest.settings.getState().setApiMode('orva-credits')");
  });

  it('covers the column with the drop overlay while files are dragged over it', async () => {
    const drag = (type) =>
      session.execute(
        `const dt = new DataTransfer();
         dt.items.add(new File(['notes'], 'notes.md', { type: 'text/markdown' }));
         document.querySelector('[data-testid="message-list"]').dispatchEvent(new DragEvent(arguments[0], { bubbles: true, cancelable: true, dataTransfer: dt }));`,
        [type],
      );
    await drag('dragenter');
    await session.waitForTestId('drop-overlay');
    await screens(session, 'chat-drop-overlay');
    await drag('dragleave');
    await waitFor(async () => !(await present('[data-testid="drop-overlay"]')), { what: 'the overlay gone' });
  });
});
