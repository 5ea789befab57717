// What the knowledge base's end-to-end test and benchmark share: a program
// signed in against the stand-in and past the welcome, the knowledge view,
// its rows, and the documents as stored.
import { click } from './frame.mjs';
import { waitFor } from './webdriver.mjs';

/**
 * Signs the program's page in with a token set of the stand-in, restarts the
 * page and completes the welcome; resolves on the frame. The subject of the
 * ID token, which becomes the database's user.
 */
export async function enterSignedIn(session, standin) {
  await session.waitForTestId('onboarding-view', 30000);
  const tokens = await standin.signIn(session, { expires_in: 3600 });
  await session.navigate('ovd://localhost/index.html');
  await session.waitForTestId('get-started-view', 30000);
  await click(session, '[data-testid="get-started-view"] button.w-full');
  await session.waitForTestId('app-layout');
  return JSON.parse(Buffer.from(tokens.id_token.split('.')[1], 'base64url')).sub;
}

/**
 * Goes to /knowledge and waits until its documents have loaded. The frame
 * may still be settling on its first route (the page opens at /index.html
 * and redirects to /chat, replacing the entry), so the step is repeated
 * until the view is there.
 */
export async function openKnowledge(session) {
  await waitFor(
    () =>
      session.execute(`if (location.pathname !== '/knowledge') {
          history.pushState(null, '', '/knowledge');
          dispatchEvent(new PopStateEvent('popstate'));
        }
        return !!document.querySelector('[data-testid="knowledge-view"]');`),
    { timeout: 15000, what: 'the knowledge view' },
  );
  await waitFor(async () => !(await session.execute('return !!document.querySelector(\'[data-testid="knowledge-loading"]\')')), {
    what: 'the documents to load',
  });
}

/** The rows as the list shows them, newest first: {name, pinned}. */
export const knowledgeRows = (session) =>
  session.execute(`return [...document.querySelectorAll('[data-testid="knowledge-row"]')].map((r) => ({
    name: r.querySelector('[data-testid="knowledge-row-name"]').textContent, pinned: r.dataset.pinned === 'true' }))`);

/** Clicks the button with this label on the row of that name. */
export const clickRowButton = (session, name, label) =>
  session.execute(
    `const row = [...document.querySelectorAll('[data-testid="knowledge-row"]')]
       .find((r) => r.querySelector('[data-testid="knowledge-row-name"]').textContent === arguments[0]);
     const button = row && row.querySelector('button[aria-label="' + arguments[1] + '"]');
     if (!button) throw new Error('no ' + arguments[1] + ' on ' + arguments[0]);
     button.click();`,
    [name, label],
  );

/** The documents as the database holds them, newest first. */
export async function storedDocuments(session) {
  const r = await session.invoke('plugin:sql|select', {
    db: 'sqlite:ovd.db',
    query: 'SELECT filename, content, pinned, user_id FROM knowledge_docs ORDER BY created_at DESC',
    values: [],
  });
  if (!r.ok) throw new Error(`reading knowledge_docs: ${r.error}`);
  return r.value;
}
