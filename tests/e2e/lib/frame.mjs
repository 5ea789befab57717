// Driving the application frame of the real program: a signed-in start on
// the stand-in, clicks by script and as a user, and the page's address.
// The interface language, the theme and screenshots are in screens.mjs.
import { execFileSync, spawnSync } from 'node:child_process';
import { waitFor, WebDriverError } from './webdriver.mjs';

/** A click from a script: no user activation (use clickAsUser where the page needs one). */
export const click = (session, selector) =>
  session.execute('const el = document.querySelector(arguments[0]); if (!el) throw new Error("no " + arguments[0]); el.click();', [
    selector,
  ]);

/** The element of a CSS selector, for WebDriver's element commands. */
export async function element(session, selector) {
  const v = await session.cmd('POST', '/element', { using: 'css selector', value: selector });
  return Object.values(v)[0];
}

/** A click through WebDriver's input: the page sees a user's gesture (the clipboard needs one). */
export async function clickAsUser(session, selector) {
  await session.cmd('POST', `/element/${await element(session, selector)}/click`, {});
}

export const pathOf = async (session) => {
  const url = new URL(await session.url());
  return url.pathname + url.search + url.hash;
};

/** Goes to a path of the page without reloading it, as the page's own links do. */
export async function goTo(session, path) {
  await session.execute('history.pushState(null, "", arguments[0]); dispatchEvent(new PopStateEvent("popstate"));', [path]);
  await waitFor(async () => (await pathOf(session)) === path, { what: `the page at ${path}` });
}

/**
 * A first start signed in on the stand-in: the token set and proxy key stored
 * as the sign-in client stores them (signIn's options: orvaKey false leaves
 * the key to the page), the get-started view passed with its default choice;
 * ends on the chat in the frame.
 */
export async function startSignedIn(session, standin, signIn = {}) {
  await session.waitForTestId('db-ready', 30000);
  await standin.signIn(session, signIn);
  await session.navigate('ovd://localhost/index.html');
  await session.waitForTestId('get-started-view', 30000);
  await click(session, '[data-testid="get-started-view"] button.w-full');
  await session.waitForTestId('app-layout');
  await waitFor(async () => (await pathOf(session)) === '/chat', { what: 'the chat' });
}

/**
 * A new session whose program `signIn(session)` brings into the frame, for a
 * benchmark that must not end on a flake: WebKitWebDriver now and then
 * loses a session in the middle of a start on a loaded machine ("page crash
 * or hang"), and the start is then tried again with a new program, up to
 * three times, said on standard error.
 */
export async function signedInSession(driver, signIn, { scriptTimeout = 120000 } = {}) {
  for (let attempt = 1; ; attempt++) {
    const session = await driver.newSession();
    try {
      await session.cmd('POST', '/timeouts', { script: scriptTimeout });
      await signIn(session);
      return session;
    } catch (e) {
      if (!(e instanceof WebDriverError || /invalid session id/.test(String(e?.message))) || attempt === 3) throw e;
      process.stderr.write(`the start was lost (${String(e.message).split('\n')[0]}); starting again\n`);
      await driver.endPrograms();
      // What a sign-in stored in the desktop session's keyring; says 1 when there was nothing.
      spawnSync('secret-tool', ['clear', 'xdg:schema', 'com.orvaco.vendrel.Credential']);
    }
  }
}

/**
 * Logs out through the title bar and its dialog, ending on the sign-in view.
 * A signed-in test ends with it: the keyring is the desktop session's, not the
 * program's profile, so tokens left behind would sign in every later start.
 */
export async function logOut(session) {
  await click(session, '[data-testid="title-logout"]');
  await session.waitForTestId('logout-dialog');
  await click(session, '[data-testid="logout-dialog"] [role="dialog"] button.bg-orva-danger');
  await session.waitForTestId('onboarding-view');
}

/** Alt+L as the user presses it (xdotool; keybinder sees presses only). */
export function pressAltL() {
  execFileSync('xdotool', ['key', 'alt+l']);
}

/**
 * Alt+L for a program that has no quick-chat window yet, until it has one
 * (created; its page may still be loading). At times, on a loaded machine,
 * the first press after the program's start created no window; such a
 * press is repeated, at most twice, and said in the test's output. A press
 * is repeated only while no window exists, so the toggle never hides one.
 */
export async function openQuickChatWindow(session) {
  const exists = async () => (await session.invoke('plugin:window|is_visible', { label: 'quickchat' })).ok;
  for (let press = 1; ; press++) {
    pressAltL();
    if (await waitFor(exists, { timeout: 15000, what: 'the quick-chat window' }).catch(() => false)) return;
    if (press === 3) throw new Error('three presses of Alt+L created no quick-chat window');
    console.log(`# Alt+L press ${press} created no quick-chat window within 15 s; pressing again`);
  }
}
