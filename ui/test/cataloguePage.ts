// A fresh page with the account services and the catalogue's services and
// model store loaded, signed in to the OrvaCo stand-in when asked, for tests
// against the harness and the stand-in (tests/e2e/lib/standin.mjs).
import type { Standin } from '../../tests/e2e/lib/standin.mjs';
import type { Transport } from '../lib/host/channel';
import { accountPage } from './accountPage';

export async function cataloguePage(transport: Transport) {
  const page = await accountPage(transport);
  const [catalog, poller, allowed, rich, prefs, models, billing, checkout, rates, keys] = await Promise.all([
    import('../lib/catalogClient'),
    import('../lib/catalogVersionPoller'),
    import('../lib/allowedModels'),
    import('../lib/providersApi'),
    import('../lib/modelPreferences'),
    import('../store/modelStore'),
    import('../lib/billingSettings'),
    import('../lib/checkout'),
    import('../lib/exchangeRates'),
    import('../lib/providerKeys'),
  ]);
  return { ...page, catalog, poller, allowed, rich, prefs, models, billing, checkout, rates, keys };
}

export type CataloguePage = Awaited<ReturnType<typeof cataloguePage>>;

/** A page signed in as the sign-in client leaves it (tokens stored, connected). */
export async function signedInCataloguePage(transport: Transport, standin: Standin): Promise<CataloguePage> {
  const page = await cataloguePage(transport);
  await page.auth.persistTokens(await standin.issueTokens());
  page.store.setState({ isConnectedToOrvaco: true });
  return page;
}

/** Only the page's timers and clock are fake; the harness and the stand-in run in real time. */
export const FAKE_CLOCK = {
  toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'],
} as const;
