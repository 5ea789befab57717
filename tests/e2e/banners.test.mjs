// The frame's notices in the real program against the OrvaCo stand-in: the
// update banner from the published version and the connectivity banner
// from the health check. Screenshots of each in both languages and themes.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { saveScreen, screens } from './lib/screens.mjs';
import { Standin } from './lib/standin.mjs';
import { Driver, waitFor } from './lib/webdriver.mjs';

const click = (session, selector) =>
  session.execute('const el = document.querySelector(arguments[0]); if (!el) throw new Error("no " + arguments[0]); el.click();', [selector]);
const present = (session, testId) => session.execute('return !!document.querySelector(`[data-testid="${arguments[0]}"]`)', [testId]);
const goTo = (session, path) =>
  session.execute('history.pushState(null, "", arguments[0]); dispatchEvent(new PopStateEvent("popstate"));', [path]);
const focusWindow = (session) => session.execute('window.dispatchEvent(new Event("focus"))');

describe('the notices of the frame', () => {
  let standin;
  let driver;
  let session;
  before(async () => {
    standin = await Standin.start();
    await standin.script('GET account /api/ovd/latest-version', {
      json: { version: '9.0.0', publishedUtc: '2026-12-01T00:00:00Z', downloadUrl: 'https://orvaco.test/download', releaseNotes: '# 9.0\n- Faster answers\n- More' },
      forever: true,
    });
    driver = await Driver.start({ env: standin.env() });
    session = await driver.newSession();
    await session.waitForTestId('onboarding-view', 30000);
    // A stored proxy key counts as connected without a sign-in.
    assert.equal((await session.invoke('store_credential', { key: 'ORVA_API_KEY', value: 'orva_e2e_proxy_key' })).ok, true);
    await session.navigate('ovd://localhost/index.html');
    await session.waitForTestId('get-started-view', 30000);
    await click(session, '[data-testid="get-started-view"] button.w-full');
    await session.waitForTestId('app-layout');
    await goTo(session, '/dashboard');
  });
  after(async () => {
    await session?.close();
    await driver?.stop();
    await standin?.stop();
  });

  it('announces a newer version with its first release-note line, and Skip hides it for good', async () => {
    await session.waitForTestId('update-banner', 20000);
    const text = await session.execute('return document.querySelector(\'[data-testid="update-banner"]\').textContent');
    assert.match(text, /9\.0\.0.*Faster answers/);
    await screens(session, 'update-banner');
    await session.execute(
      '[...document.querySelectorAll(\'[data-testid="update-banner"] button\')].find((b) => b.textContent === "Skip this version").click()',
    );
    await waitFor(async () => !(await present(session, 'update-banner')), { what: 'the banner to go' });
    await focusWindow(session);
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(await present(session, 'update-banner'), false);
  });

  it('says offline while the health check fails, then back online', async () => {
    await standin.script('GET account /api/health', { status: 503, forever: true }, { replace: true });
    await focusWindow(session);
    await session.waitForTestId('offline-banner', 20000);
    await screens(session, 'offline-banner');
    await standin.script('GET account /api/health', { pass: true, forever: true }, { replace: true });
    await focusWindow(session);
    await session.waitForTestId('reconnected-banner', 20000);
    await saveScreen(session, 'reconnected-banner-en-dark');
    await waitFor(async () => !(await present(session, 'reconnected-banner')), { what: 'the back-online banner to go', timeout: 10000 });
  });
});
