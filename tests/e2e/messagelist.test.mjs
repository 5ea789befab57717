// The message list of a long conversation in the test build, signed in on
// the stand-in: only the bubbles near the view are in the page, yet the
// keyboard scrolls it to either end and by pages (real key presses,
// xdotool), the bubbles in the page are always a run of consecutive
// messages in their order (the order a screen reader reads), and another
// conversation opened after scrolling up lands at its end.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, describe, it } from 'node:test';
import { clickAsUser, logOut, startSignedIn } from './lib/frame.mjs';
import { Standin } from './lib/standin.mjs';
import { Driver, waitFor } from './lib/webdriver.mjs';

const LONG = 1000;
let standin;
let driver;
let session;

const press = (key) => execFileSync('xdotool', ['key', key]);
const list = (expression) => session.execute(`const l = document.querySelector('[data-testid="message-list"]'); return ${expression};`);

/** Whether the bubble of that message is in the page and fully in the list's view. */
const inView = (id) =>
  session.execute(
    `const b = document.querySelector('[data-message-id="' + arguments[0] + '"]');
     const l = document.querySelector('[data-testid="message-list"]').getBoundingClientRect();
     if (!b) return false;
     const r = b.getBoundingClientRect();
     return r.top >= l.top - 1 && r.bottom <= l.bottom + 1;`,
    [id],
  );

/** The first and last message numbers of the bubbles in the list's view (partly in view counts). */
const visibleRange = () =>
  session.execute(`const l = document.querySelector('[data-testid="message-list"]').getBoundingClientRect();
    const shown = [...document.querySelectorAll('[data-testid="message-bubble"]')]
      .filter((b) => { const r = b.getBoundingClientRect(); return r.bottom > l.top + 1 && r.top < l.bottom - 1; })
      .map((b) => Number(b.dataset.messageId.split('-').at(-1)));
    return [Math.min(...shown), Math.max(...shown)];`);

/** The message numbers of the bubbles in the page, in document order. */
const renderedOrder = async () =>
  (await session.execute('return [...document.querySelectorAll(\'[data-testid="message-bubble"]\')].map((b) => b.dataset.messageId)')).map(
    (id) => Number(id.split('-').at(-1)),
  );

/** The rendered bubbles are consecutive messages in order, and as many as the view needs, not the conversation. */
async function assertReadingOrder(where) {
  const order = await renderedOrder();
  assert.ok(order.length > 0 && order.length < 80, `${where}: ${order.length} bubbles in the page`);
  assert.deepEqual(order, order.map((_, i) => order[0] + i), `${where}: the bubbles in the page are consecutive and in order`);
}

async function open(title) {
  await session.execute(
    '[...document.querySelectorAll(\'[data-testid="conversation-entry"]\')].find((e) => e.textContent === arguments[0]).click()',
    [title],
  );
}

before(async () => {
  standin = await Standin.start();
  driver = await Driver.start({ env: standin.env() });
  session = await driver.newSession();
  await startSignedIn(session, standin);
  await session.executeAsync(
    `const [count, done] = arguments;
     const p = window.__ovdTest.persistence;
     const start = Date.now() - count * 60000;
     const conversation = async (id, title, n) => {
       await p.saveConversation({ id, title, createdAt: new Date(start).toISOString(), updatedAt: new Date().toISOString() });
       for (let i = 0; i < n; i += 100) {
         await Promise.all(Array.from({ length: Math.min(100, n - i) }, (_, k) => p.saveMessage({
           id: id + '-' + (i + k), convId: id, role: (i + k) % 2 ? 'assistant' : 'user',
           // Bubbles of one to six lines, so the heights the list estimates are wrong for most.
           content: ('Message ' + (i + k) + ' of ' + title + '.\\n').repeat(1 + ((i + k) * 7) % 6),
           ts: new Date(start + (i + k) * 60000).toISOString() })));
       }
     };
     (async () => {
       await conversation('long', 'Long history', count);
       await conversation('short', 'Short one', 3);
       await window.__ovdTest.chat.store.getState().loadFromDb();
     })().then(() => done(null), (e) => done(String(e)));`,
    [LONG],
  );
  await waitFor(() => session.execute('return document.querySelectorAll(\'[data-testid="conversation-entry"]\').length >= 2'), {
    what: 'the conversations listed',
  });
});
after(async () => {
  if (session) await logOut(session).catch(() => undefined);
  await session?.close().catch(() => undefined);
  await driver?.stop();
  await standin?.stop();
});

describe('a long conversation in the message list', () => {
  it('scrolls by keyboard to either end and by pages, its bubbles in reading order everywhere', async () => {
    await open('Long history');
    await waitFor(() => inView(`long-${LONG - 1}`), { what: 'the last message in view' });
    await assertReadingOrder('at the end');
    // A click in the list, as a reader does before using the keys.
    await clickAsUser(session, `[data-message-id="long-${LONG - 2}"] [data-testid="message-content"]`);

    press('Home');
    await waitFor(() => inView('long-0'), { what: 'the first message in view after Home' });
    await assertReadingOrder('at the top');

    press('End');
    await waitFor(() => inView(`long-${LONG - 1}`), { timeout: 10000, what: 'the last message in view after End' });

    // The list corrects its offset as bubbles are measured on the way, so
    // the keys are judged by the messages in view, not by the offset.
    const [topBefore] = await visibleRange();
    press('Prior');
    await waitFor(async () => (await visibleRange())[1] < LONG - 1, { what: 'Page Up to take the last message out of view' });
    press('Prior');
    press('Prior');
    await waitFor(async () => (await visibleRange())[1] < topBefore, { what: 'three Page Ups to show only messages above the first one in view before' });
    await assertReadingOrder('three pages up');
  });

  it('opens a shorter conversation at its end after the reader scrolled up in the long one', async () => {
    await open('Short one');
    await waitFor(() => inView('short-2'), { what: 'the short one open' });
    await open('Long history');
    await waitFor(() => inView(`long-${LONG - 1}`), { what: 'the long one at its end' });
    await list('(l.scrollTop = 0, null)');
    await waitFor(() => inView('long-0'), { what: 'the long one at its top' });
    await open('Short one');
    await waitFor(() => inView('short-2'), { what: 'the short one at its end' });
    assert.ok((await list('l.scrollHeight - l.scrollTop - l.clientHeight')) < 120, 'the list is at its end');
  });
});
