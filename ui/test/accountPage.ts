// A fresh page with the settings store bound to its services and the
// account services loaded, for tests against the harness and the OrvaCo
// stand-in (tests/e2e/lib/standin.mjs). Several such pages on one harness,
// each on its own window's transport, share the credential store, the
// database file and this process's web storage, as the two windows do.
import type { SignInTarget } from '../../tests/e2e/lib/standin.mjs';
import type { Transport } from '../lib/host/channel';
import { freshPage } from './page';

export async function accountPage(transport: Transport) {
  const page = await freshPage(transport);
  const settings = await import('../store/settingsStore');
  settings.connectSettingsServices();
  const [auth, accountServer, api, chatClient, profile, registry, urls, outbox, sync] = await Promise.all([
    import('../lib/authService'),
    import('../lib/accountServer'),
    import('../lib/api'),
    import('../lib/chatClient'),
    import('../lib/accountProfile'),
    import('../lib/providerKeyRegistry'),
    import('../lib/urls'),
    import('../lib/outbox'),
    import('../lib/apiSettingsSync'),
  ]);
  /** Where the stand-in's signIn stores a sign-in, as this page's sign-in client would. */
  const signInTarget: SignInTarget = {
    storeCredential: (key, value) => page.credentials.storeCredential(key, value),
    setItem: (key, value) => globalThis.localStorage.setItem(key, value),
  };
  return {
    ...page,
    store: settings.useSettingsStore,
    auth,
    accountServer,
    api,
    chatClient,
    profile,
    registry,
    urls,
    outbox,
    sync,
    signInTarget,
  };
}

export type AccountPage = Awaited<ReturnType<typeof accountPage>>;
