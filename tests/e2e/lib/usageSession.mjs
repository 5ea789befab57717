// A program signed in against the stand-in with a month and a half of
// usage, for the usage views' end-to-end tests and benchmarks: the seeded
// history, the sign-in without a browser, and moving about the page.
import { click, pathOf } from './frame.mjs';
import { waitFor } from './webdriver.mjs';

const DAY_MS = 86_400_000;
const MODELS = ['gpt-4o', 'claude-sonnet-4', 'mistral-large', 'gemini-2.5-pro'];

/** 45 days of requests, a few each day, the newest a few minutes ago. */
export function seededEntries(now = Date.now()) {
  const entries = [];
  for (let day = 0; day < 45; day++) {
    const count = 2 + ((day * 7) % 5);
    for (let i = 0; i < count; i++) {
      const sent = 800 + ((day * 131 + i * 977) % 2400);
      const out = 200 + ((day * 53 + i * 311) % 700);
      const charge = ((sent + out) / 1_000_000) * 2.5;
      const gross = charge * 2.4;
      entries.push({
        timestamp: new Date(now - day * DAY_MS - (i * 47 + 5) * 60_000).toISOString(),
        provider: 'orvaco',
        model: MODELS[(day + i) % MODELS.length],
        tokens_input_sent: sent,
        tokens_output: out,
        tokens_input_saved: sent * 3,
        customer_charge_usd: charge,
        gross_savings_usd: gross,
        customer_savings_usd: gross * 0.6,
        orvaco_profit_usd: gross * 0.4,
      });
    }
  }
  return entries;
}

/**
 * Signs the program of a fresh session in (tokens stored as the sign-in
 * client stores them), restarts its page and takes the get-started view's
 * default, so the session ends in the frame.
 */
export async function signInProgram(session, standin) {
  await session.waitForTestId('onboarding-view', 30000);
  await standin.signIn({
    storeCredential: (key, value) => session.invoke('store_credential', { key, value }),
    setItem: (key, value) => session.execute('localStorage.setItem(arguments[0], arguments[1])', [key, value]),
  });
  await session.navigate('ovd://localhost/index.html');
  await session.waitForTestId('get-started-view', 30000);
  await click(session, '[data-testid="get-started-view"] button.w-full');
  await session.waitForTestId('app-layout');
}

/** Goes to a path of the page's router, as a link would, and waits for the view. */
export async function go(session, path, readyTestId) {
  await session.execute('history.pushState(null, "", arguments[0]); dispatchEvent(new PopStateEvent("popstate"));', [path]);
  await waitFor(async () => (await pathOf(session)) === path, { what: path });
  if (readyTestId) await session.waitForTestId(readyTestId, 15000);
}

/** The text of the first element matching, or null. */
export const textOf = (session, selector) =>
  session.execute('const el = document.querySelector(arguments[0]); return el ? el.textContent : null;', [selector]);
