// Opening addresses through the host's shell open (the test launcher is the
// fake browser, which only records what it is given): schemes, decoration
// of OrvaCo's pages, the user links, and the web-view fallback.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as realSleep } from 'node:timers/promises';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { buildConfig } from '../buildConfig';
import { fakeBrowserEnv, readBrowserLog } from '../../tests/e2e/lib/standin.mjs';
import { untilInRealTime } from '../test/accountFixture';
import { accountPage, type AccountPage } from '../test/accountPage';
import { captureConsole, type ConsoleLine } from '../test/consoleLines';
import { installMemoryStorage } from '../test/memoryStorage';
import { interceptTransport, startTestHost, type TestHost } from '../test/testHost';

const site = buildConfig.OVD_SITE_ORIGIN;
let dir: string;
let browserLog: string;
let host: TestHost;
let lines: ConsoleLine[];
let page: AccountPage;

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), 'ovd-urls-'));
  browserLog = join(dir, 'browser.jsonl');
  host = await startTestHost({ env: fakeBrowserEnv(browserLog, { follow: false }) });
});
afterAll(async () => {
  await host.stop();
  rmSync(dir, { recursive: true, force: true });
});
beforeEach(async () => {
  rmSync(browserLog, { force: true });
  installMemoryStorage();
  lines = captureConsole();
  page = await accountPage(host);
  page.store.setState({ language: 'nb', theme: 'light' });
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

/** What the browser was given, once the launcher has written it. */
async function opened(count = 1): Promise<string[]> {
  await untilInRealTime(() => readBrowserLog(browserLog).opened.length >= count);
  return readBrowserLog(browserLog).opened;
}

describe('openExternalUrl', () => {
  it.each([
    ['a path, on the site with culture and theme', '/Customer/Billing', `${site}/Customer/Billing?culture=nb-NO&theme=light`],
    ['a path without "/"', 'Customer/Billing', `${site}/Customer/Billing?culture=nb-NO&theme=light`],
    ['a site address, replacing its culture and theme', `${site}/x?theme=dark&culture=en-US&q=1`, `${site}/x?theme=light&culture=nb-NO&q=1`],
    ['the registration page', '/register', `${site}/register?culture=nb-NO&theme=light&app=OVD`],
    ['the account registration page', '/Account/Register', `${site}/Account/Register?culture=nb-NO&theme=light&app=OVD`],
    ['a page that only begins like it', '/registered', `${site}/registered?culture=nb-NO&theme=light`],
    ['another host, unchanged', 'https://docs.example.com/a?b=1', 'https://docs.example.com/a?b=1'],
    ['an e-mail address', 'mailto:support@example.com', 'mailto:support@example.com'],
  ])('opens %s', async (_what, address, expected) => {
    await page.urls.openExternalUrl(address);
    expect(await opened()).toEqual([expected]);
  });

  it.each(['javascript:alert(1)', 'file:///etc/passwd', 'data:text/html,<b>x</b>', 'vbscript:msgbox'])(
    'opens nothing for %s and says why',
    async (address) => {
      await page.urls.openExternalUrl(address);
      await realSleep(100);
      expect(await opened(0)).toEqual([]);
      expect(lines).toContainEqual({ level: 'warn', text: `[urls] refusing to open unsafe URL scheme: ${address.slice(0, 60)}` });
    },
  );

  it('opens a new window of the web view when the shell open fails', async () => {
    const refusing = interceptTransport(host, (cmd) => {
      if (cmd === 'plugin:shell|open') throw 'no browser';
    });
    const fallback = await accountPage(refusing);
    const open = vi.fn();
    vi.stubGlobal('open', open);
    await fallback.urls.openExternalUrl('https://docs.example.com/');
    expect(open).toHaveBeenCalledWith('https://docs.example.com/', '_blank');
  });
});

describe('openOrvacoUserLink', () => {
  it('goes through the site’s logout with the page to return to and the user’s e-mail', async () => {
    page.store.setState({ userEmail: 'ada@example.com' });
    await page.urls.openOrvacoUserLink('/Customer/DataExport/usage.csv');
    expect(await opened()).toEqual([
      `${site}/Account/Logout?ReturnUrl=%2FCustomer%2FDataExport%2Fusage.csv&ovdUser=ada%40example.com&culture=nb-NO&theme=light`,
    ]);
  });

  it('leaves the e-mail out when none is stored', async () => {
    await page.urls.openOrvacoUserLink(page.urls.ORVACO_PATHS.billing);
    expect(await opened()).toEqual([`${site}/Account/Logout?ReturnUrl=%2FCustomer%2FBilling&culture=nb-NO&theme=light`]);
  });
});
