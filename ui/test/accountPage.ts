// A fresh page with the settings store bound to its services and the
// account services loaded, for tests against the harness and the OrvaCo
// stand-in (tests/e2e/lib/standin.mjs). Several such pages on one harness,
// each on its own window's transport, share the credential store, the
// database file and this process's web storage, as the two windows do.
import type { IssueOptions, SignInTarget, Standin, TokenSet } from '../../tests/e2e/lib/standin.mjs';
import type { Transport } from '../lib/host/channel';
import { freshPage } from './page';

export async function accountPage(transport: Transport) {
  const page = await freshPage(transport);
  const settings = await import('../store/settingsStore');
  settings.connectSettingsServices();
  const [auth, accountServer, api, chatClient, profile, registry, urls, outbox, sync, identity] = await Promise.all([
    import('../lib/authService'),
    import('../lib/accountServer'),
    import('../lib/api'),
    import('../lib/chatClient'),
    import('../lib/accountProfile'),
    import('../lib/providerKeyRegistry'),
    import('../lib/urls'),
    import('../lib/outbox'),
    import('../lib/apiSettingsSync'),
    import('../lib/signInIdentity'),
  ]);
  /** Where the stand-in's signIn stores a sign-in, as this page's sign-in client would. */
  const signInTarget: SignInTarget = {
    storeCredential: (key, value) => page.credentials.storeCredential(key, value),
    setItem: (key, value) => globalThis.localStorage.setItem(key, value),
  };
  /**
   * Signs the page in as the sign-in view leaves it: the stand-in's token
   * set stored, then the database's identity (`USER_ID`, `USER_EMAIL`)
   * written from its ID token. The token set.
   */
  const signInWith = async (standin: Standin, options?: IssueOptions & { orvaKey?: boolean }): Promise<TokenSet> => {
    const set = await standin.signIn(signInTarget, options);
    const claims = auth.decodeJwtPayload(set.id_token) ?? {};
    await identity.writeSignInIdentity(String(claims.sub ?? ''), String(claims.email ?? ''));
    return set;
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
    identity,
    signInTarget,
    signInWith,
  };
}

export type AccountPage = Awaited<ReturnType<typeof accountPage>>;
