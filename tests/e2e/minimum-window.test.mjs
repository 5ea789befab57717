// Every view at the window's minimum size, 900 x 600, in both languages and
// both themes, signed in against the stand-in with a month and a half of
// usage and one chat turn: each view's primary action lies inside the
// viewport, uncovered, without scrolling; no text is cut or spills out of
// its box; no short button label wraps; the sidebar's rows keep their
// height; and text on the accent and warning fills reads at 4.5:1 or more
// (WCAG AA) in the colours the engine renders. Screenshots of each view as
// min-<view>-<en|nb>-<dark|light>.png.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { askInChat } from './lib/chat.mjs';
import { click } from './lib/frame.mjs';
import { overflowingText, placeOf, textOnFills, wrappedShortLabels } from './lib/layoutProbe.mjs';
import { screens, sizeWindow } from './lib/screens.mjs';
import { Standin } from './lib/standin.mjs';
import { go, seededEntries } from './lib/usageSession.mjs';
import { Driver, waitFor } from './lib/webdriver.mjs';

/** Text that is cut on purpose: a long user-given or catalogue text in a row of fixed width. */
const CUT_ON_PURPOSE = [
  // A demo prompt's label is cut with an ellipsis (its title shows all of it).
  '[data-testid^="demo-card-"] h2',
  // A conversation's title in the chat sidebar, likewise.
  '[data-testid="conversation-entry"] *',
];

/** Decorative text on a fill: the brand badge keeps its white letter, as the window's icon has it. */
const LOGO = '[data-testid="title-bar"] [data-ovd-drag-region] > span[aria-hidden="true"]';

// Every view of the frame, where it is ready, and its primary actions.
const VIEWS = [
  { name: 'chat', path: '/chat', ready: 'chat-view', primary: ['[data-testid="new-chat"]', '[data-testid="send-button"]'] },
  { name: 'dashboard', path: '/dashboard', ready: 'transactions-section', primary: ['[data-testid="dashboard-view"] button.text-orva-accent'] },
  { name: 'lab', path: '/lab', ready: 'lab-run', primary: ['[data-testid="lab-run"]'] },
  { name: 'knowledge', path: '/knowledge', ready: 'knowledge-view', primary: ['[data-testid="knowledge-upload"]'] },
  { name: 'analytics', path: '/analytics', ready: 'analytics-view', primary: ['[data-testid^="period-"]'] },
  { name: 'credit-balance', path: '/credit-balance', ready: 'credit-balance-view', primary: ['[data-testid="credit-balance-view"] .fill-accent-button'] },
  { name: 'green-ai', path: '/green-ai', ready: 'green-ai-view', primary: ['[data-testid="green-ai-view"] [role="radiogroup"]'] },
  { name: 'settings-profile', path: '/settings?tab=profile', ready: 'profile-view', primary: ['[data-testid="profile-refresh"]'] },
  { name: 'settings-appearance', path: '/settings?tab=appearance', ready: 'appearance-tab', primary: ['[data-testid="appearance-theme-light"]'] },
  { name: 'settings-billing', path: '/settings?tab=billing', ready: 'active-choice-card', primary: ['[data-testid="active-choice-card"] .fill-accent-button'] },
  { name: 'settings-notifications', path: '/settings?tab=notifications', ready: 'notifications-tab', primary: ['[data-testid="notifications-tab"] .fill-accent-button'] },
  { name: 'settings-models', path: '/settings?tab=models', ready: 'models-tab-list', primary: ['[data-testid="models-tab-search"]'] },
  { name: 'settings-agent', path: '/settings?tab=agent', ready: 'agent-tab', primary: ['[data-testid="agent-tab"] .fill-accent-button'] },
  { name: 'providers', path: '/settings/providers', ready: 'providers-view', primary: ['[data-testid="providers-refresh"]'] },
  { name: 'provider-detail', path: '/settings/providers/openai', ready: 'provider-models-table', primary: ['[data-testid="provider-detail-view"] a'] },
  { name: 'my-api-keys', path: '/my-api-keys', ready: 'my-keys-add', primary: ['[data-testid="my-keys-add"] input'] },
  { name: 'profile', path: '/profile', ready: 'profile-view', primary: ['[data-testid="profile-refresh"]'] },
  { name: 'reports', path: '/reports', ready: 'reports-hub', primary: ['[data-testid="hub-card"]'] },
  { name: 'report-klima', path: '/reports/klima', ready: 'klima-report', primary: ['[data-testid="report-generate"]'] },
  { name: 'report-total', path: '/reports/total', ready: 'total-report', primary: ['[data-testid="report-generate"]'] },
  { name: 'report-models', path: '/reports/models', ready: 'models-report', primary: ['[data-testid="report-generate"]'] },
  { name: 'report-trelm', path: '/reports/trelm', ready: 'trelm-report', primary: ['[data-testid="report-generate"]'] },
  { name: 'report-compliance', path: '/reports/compliance', ready: 'compliance-view', primary: ['[data-testid="compliance-xbrl"]'] },
  { name: 'logs', path: '/logs', ready: 'logs-hub', primary: ['[data-testid="hub-card"]'] },
  { name: 'log-requests', path: '/logs/requests', ready: 'log-export', primary: ['[data-testid="log-export"]'] },
  { name: 'log-audit', path: '/logs/audit', ready: 'log-export', primary: ['[data-testid="log-export"]'] },
  { name: 'log-recall', path: '/logs/recall', ready: 'log-export', primary: ['[data-testid="log-export"]'] },
  { name: 'help', path: '/help', ready: 'help-view', primary: ['[data-testid="help-view"] input'] },
  { name: 'help-demo', path: '/help/demo', ready: 'demo-messages-view', primary: ['[data-testid="demo-messages-view"] .fill-accent-button'] },
];

describe('every view at the minimum window size', () => {
  let standin;
  let driver;
  let session;

  before(async () => {
    standin = await Standin.start();
    await standin.seedUsage({ entries: seededEntries() });
    await standin.seed({ billing_settings: {} });
    driver = await Driver.start({ env: standin.env() });
    session = await driver.newSession();
    await session.waitForTestId('onboarding-view', 30000);
    await sizeWindow(session, 900, 600);
  });
  after(async () => {
    await session?.close();
    await driver?.stop();
    await standin?.stop();
  });

  /** Until the page has its fonts, nothing is loading and two frames have been drawn. */
  const settle = () =>
    session.executeAsync(`const done = arguments[0];
      const busy = () => document.querySelector('[aria-busy="true"], .animate-spin');
      const start = performance.now();
      const frames = () => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 300)));
      const poll = () => (!busy() || performance.now() - start > 10000 ? frames() : setTimeout(poll, 100));
      document.fonts.ready.then(poll);`);

  /** The checks of one screen, in the language and theme it is shown in. */
  const checkScreen = (name, primary) => async ({ language, theme }) => {
    await settle();
    const where = `${name} (${language}, ${theme})`;
    for (const selector of primary) {
      const place = await placeOf(session, selector);
      assert.ok(place, `${where}: no ${selector}`);
      assert.ok(place.inside && place.onTop, `${where}: ${selector} is not wholly in view: ${JSON.stringify(place)}`);
    }
    assert.deepEqual(await overflowingText(session, CUT_ON_PURPOSE), [], `${where}: text cut or spilling out of its box`);
    assert.deepEqual(await wrappedShortLabels(session), [], `${where}: short labels on two lines`);
    const fills = await textOnFills(session, [LOGO]);
    assert.deepEqual(fills.filter((f) => f.ratio < 4.5), [], `${where}: text on the accent or warning fill below 4.5:1`);
    // A primary action on the accent is among what was measured.
    const filledLabels = await session.execute(
      `return arguments[0].map((s) => document.querySelector(s)).filter((el) => el.matches('.fill-accent-button, .fill-accent'))
         .map((el) => el.textContent.trim()).filter((text) => text !== '');`,
      [primary],
    );
    for (const label of filledLabels) assert.ok(fills.some((f) => f.text === label), `${where}: ${label} was not measured on its fill`);
    if (await session.execute('return !!document.querySelector(\'[data-testid="sidebar"]\')')) {
      const rows = await session.execute(`
        return [...document.querySelectorAll('[data-testid="sidebar"] button:not([aria-expanded])')].map((b) => {
          const bar = b.querySelector('span.absolute');
          return { label: b.title, height: Math.round(b.getBoundingClientRect().height), bar: bar ? Math.round(bar.getBoundingClientRect().height) : null };
        });`);
      // Collapse, dashboard and collapse all at the top are one line each.
      assert.deepEqual(rows.slice(0, 3).map((r) => r.height), [32, 32, 32], `${where}: the sidebar's top rows`);
      assert.deepEqual(rows.filter((r) => r.height < 32), [], `${where}: sidebar rows below their height`);
      for (const r of rows.filter((row) => row.bar !== null)) assert.equal(r.bar, r.height - 8, `${where}: the active row's bar`);
    }
  };

  it('shows the sign-in view whole', async () => {
    await screens(session, 'min-signin', { each: checkScreen('signin', ['[data-testid="signin-button"]']) });
  });

  it('shows the get-started view with its Continue in view', async () => {
    await standin.signIn(session);
    await session.navigate('ovd://localhost/index.html');
    await session.waitForTestId('get-started-view', 30000);
    await screens(session, 'min-welcome', { each: checkScreen('welcome', ['[data-testid="get-started-view"] button.w-full']) });
    await click(session, '[data-testid="get-started-view"] button.w-full');
    await session.waitForTestId('app-layout');
    // One turn: a user's bubble on the accent, and tokens saved for green AI's toggle.
    await askInChat(session, 'How do I write a good test?');
    await waitFor(() => session.execute('return !document.querySelector(\'[data-testid="welcome-back-toast"]\')'), {
      what: 'the welcome-back toast to go',
    });
  });

  for (const view of VIEWS) {
    it(`shows ${view.path} whole`, async () => {
      await go(session, view.path, view.ready);
      await screens(session, `min-${view.name}`, { each: checkScreen(view.name, view.primary) });
    });
  }

  it('keeps the labels at the end of the sidebar whole', async () => {
    await go(session, '/dashboard', 'dashboard-view');
    await session.execute(`const list = document.querySelector('[data-testid="sidebar"] .custom-scroll');
      list.scrollTop = list.scrollHeight;`);
    await screens(session, 'min-sidebar-end', { each: checkScreen('sidebar-end', ['[data-testid="sidebar"] [title^="Become"], [data-testid="sidebar"] [title^="Bli"]']) });
  });

  it('shows the buy-credits and log-out dialogs whole', async () => {
    await go(session, '/credit-balance', 'credit-balance-view');
    await click(session, '[data-testid="credit-balance-view"] .fill-accent-button');
    await session.waitForTestId('buy-credits-modal');
    await screens(session, 'min-buy-credits', { each: checkScreen('buy-credits', ['[data-testid="buy-credits-modal"] .fill-accent-button']) });
    await session.execute('document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }))');
    await waitFor(() => session.execute('return !document.querySelector(\'[data-testid="buy-credits-modal"]\')'), { what: 'the dialog closed' });
    await click(session, '[data-testid="title-logout"]');
    await session.waitForTestId('logout-dialog');
    await screens(session, 'min-logout', { each: checkScreen('logout', ['[data-testid="logout-dialog"] [role="dialog"] button.bg-orva-danger']) });
    await click(session, '[data-testid="logout-dialog"] [role="dialog"] button.bg-orva-danger');
    await session.waitForTestId('onboarding-view');
  });
});
