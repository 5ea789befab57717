// Driving the chat of the real program as a user does: typing into its input,
// waiting for the turn to end, and reading what the page shows and stores.
import assert from 'node:assert/strict';
import { waitFor } from './webdriver.mjs';

export const ENTER = '\uE007';
/** The reply bubbles' rendered text. */
export const REPLY = '[data-testid="message-bubble"][data-role="assistant"] [data-testid="message-content"]';

/** Rows of a query on the program's database, from the current window's page. */
export async function dbRows(session, query, values = []) {
  const r = await session.invoke('plugin:sql|select', { db: 'sqlite:ovd.db', query, values });
  assert.equal(r.ok, true, r.error);
  return r.value;
}

/** The chat store's fields a test reads (its actions do not cross the wire). */
export const chatState = (session) =>
  session.execute(`const s = window.__ovdTest.chat.store.getState();
    return { isLoading: s.isLoading, activeConversationId: s.activeConversationId, messages: s.messages };`);

/** Whether the input takes a new prompt: Send shown, the text area enabled, no turn running. */
export const inputFree = async (session) =>
  !(await chatState(session)).isLoading &&
  (await session.execute(`return !!document.querySelector('[data-testid="send-button"]')
    && !document.querySelector('[data-testid="chat-input"]').disabled`));

/** The text of the last reply bubble in the page, or null. */
export const lastReplyText = (session) =>
  session.execute('return [...document.querySelectorAll(arguments[0])].at(-1)?.textContent ?? null', [REPLY]);

/** Types into the chat input as the keyboard does. */
export async function typeInChat(session, text) {
  const input = await session.find('chat-input');
  assert.ok(input, 'the chat input is there');
  await session.sendKeys(input, text);
}

/**
 * Types the prompt, presses Enter and waits until its reply is in and the
 * input is free again; the reply as the chat store holds it.
 */
export async function askInChat(session, text, { timeout = 20000 } = {}) {
  const before = (await chatState(session)).messages.length;
  await typeInChat(session, text + ENTER);
  await waitFor(async () => (await chatState(session)).messages.length >= before + 2 && (await inputFree(session)), {
    timeout,
    what: `the answer to ${JSON.stringify(text)}`,
  });
  return (await chatState(session)).messages.at(-1);
}
