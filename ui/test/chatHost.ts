// A chat page for tests: the real host (the headless harness) pointed at the
// OrvaCo stand-in, credentials in the harness's memory store, the settings,
// knowledge and chat stores bound to the chat services, and a signed-in
// user in the database. One per test file.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, beforeEach, vi, type Mock } from 'vitest';
import { Standin } from '../../tests/e2e/lib/standin.mjs';
import type { TurnModel } from '../lib/chat/chatPort';
import { bindBillingSettingsReader, type BillingSettingsReader } from '../lib/chat/turnServices';
import { bindProviderCatalog, type ProviderCatalog } from '../lib/chatClient';
import { storeCredential } from '../lib/credentials';
import { getDb, sql } from '../lib/db';
import { setTransport, type Transport } from '../lib/host/channel';
import { invoke } from '../lib/host/commands';
import { Database } from '../lib/host/sql';
import { HostHarness } from '../lib/host/testing/harness';
import { chatDefaults, connectChatServices, useChatStore } from '../store/chatStore';
import { useKnowledgeStore } from '../store/knowledgeStore';
import { connectSettingsServices, settingsDefaults, useSettingsStore } from '../store/settingsStore';
import { installMemoryStorage } from './memoryStorage';
import { catalogOf } from './providerCatalog';

export const PROXY_ENDPOINT = 'https://proxy.orvaco.test';

const billingSpy = () => vi.fn<BillingSettingsReader>(async () => ({ customerType: 'credit' }));
export const USER_ID = 'user-chat';

/** The models the picker offers in these tests. */
export const TEST_MODELS: TurnModel[] = [
  { id: 'gpt-4o-mini', providerKey: 'openai' },
  { id: 'claude-3-haiku', providerKey: 'anthropic' },
  { id: 'standin-slow', providerKey: 'openai' },
  { id: 'standin-silent', providerKey: 'openai' },
  { id: 'standin-reset', providerKey: 'openai' },
  { id: 'retired-model', providerKey: 'openai', disabledReason: 'deprecated' },
];

export interface ChatHost {
  readonly standin: Standin;
  readonly harness: HostHarness;
  /** A folder of this file's, removed at the end. */
  readonly dir: string;
  /** The stand-in account's proxy key. */
  readonly orvaKey: string;
  /** The signed-in access token. */
  readonly accessToken: string;
  /** The models the page's model store offers; change it in a test. */
  models: TurnModel[];
  /** The billing settings' reader the turns call (a spy answering "credit"); reset before each test. */
  billingSettings: Mock<BillingSettingsReader>;
  /** The catalogue lookups the chat client asks (keys by their start, the stand-in's hosts); reset before each test. */
  catalog: ProviderCatalog;
  /** Answers of the next dialog calls, as the preset file holds them. */
  presetDialogs(answers: { confirm?: boolean[]; save?: (string | null)[] }): void;
  /** The dialog calls made so far. */
  dialogCalls(): { cmd: string; args: Record<string, unknown> }[];
  /** Every page call passes here before the host; a test may put a hook in place (reset before each test). */
  intercept: ((cmd: string, args: Record<string, unknown>) => void | Promise<void>) | null;
  /** The same database file, as another page would read it. */
  raw(): Promise<Database>;
  /** Rows of a query on that file. */
  rows(query: string, values?: unknown[]): Promise<Record<string, unknown>[]>;
}

/**
 * Vitest: call at the top of a test file. Starts the stand-in and the
 * harness once, signs the page in (tokens and the proxy key stored as the
 * sign-in client stores them), and before each test resets the stand-in,
 * the stores (proxy mode, the stand-in's proxy as endpoint) and the spies.
 */
export function useChatHost(): ChatHost {
  let standin: Standin | undefined;
  let harness: HostHarness | undefined;
  let configHome = '';
  let dir = '';
  let orvaKey = '';
  let accessToken = '';
  const presetsFile = () => join(dir, 'dialogs.json');

  const host: ChatHost = {
    get standin() {
      if (!standin) throw new Error('the stand-in is not running (use it inside a test)');
      return standin;
    },
    get harness() {
      if (!harness) throw new Error('the host harness is not running (use it inside a test)');
      return harness;
    },
    get dir() {
      return dir;
    },
    get orvaKey() {
      return orvaKey;
    },
    get accessToken() {
      return accessToken;
    },
    models: TEST_MODELS,
    billingSettings: billingSpy(),
    catalog: catalogOf(),
    intercept: null,
    presetDialogs(answers) {
      writeFileSync(presetsFile(), JSON.stringify({ calls: host.dialogCalls(), ...answers }));
    },
    dialogCalls() {
      try {
        return (JSON.parse(readFileSync(presetsFile(), 'utf8')) as { calls?: [] }).calls ?? [];
      } catch {
        return [];
      }
    },
    raw: () => Database.load('sqlite:ovd.db'),
    async rows(query, values = []) {
      return (await host.raw()).select(query, values as never[]);
    },
  };

  const transport: Transport = {
    async call(cmd, args) {
      await host.intercept?.(cmd, args);
      return host.harness.call(cmd, args);
    },
  };

  beforeAll(async () => {
    dir = mkdtempSync(join(tmpdir(), 'ovd-chat-'));
    configHome = join(dir, 'config');
    writeFileSync(presetsFile(), '{}');
    standin = await Standin.start();
    harness = await HostHarness.start({
      configHome,
      env: { ...standin.env(), OVD_TEST_DIALOG_ANSWERS: presetsFile() },
    });
    setTransport(transport);
    installMemoryStorage();
    connectSettingsServices();
    connectChatServices(() => host.models);
    bindBillingSettingsReader(() => host.billingSettings());
    bindProviderCatalog({
      detectProviderFromKey: (key) => host.catalog.detectProviderFromKey(key),
      getDefaultModelForProvider: (id) => host.catalog.getDefaultModelForProvider(id),
      getProviderApiBaseUrl: (id) => host.catalog.getProviderApiBaseUrl(id),
      getModel: (id) => host.catalog.getModel(id),
    });
    const db = await getDb();
    await db.execute(sql`INSERT OR REPLACE INTO settings (key, value) VALUES ('USER_ID', ${USER_ID})`);
  }, 30_000);

  beforeEach(async () => {
    vi.useRealTimers();
    await host.standin.reset();
    orvaKey = (await host.standin.state()).orva_key ?? '';
    ({ access_token: accessToken } = await host.standin.signIn({
      storeCredential: (key, value) => storeCredential(key, value),
      setItem: (key, value) => localStorage.setItem(key, value),
    }));
    host.presetDialogs({});
    host.intercept = null;
    const raw = await host.raw();
    await raw.execute('DELETE FROM messages');
    await raw.execute('DELETE FROM conversations');
    host.models = TEST_MODELS;
    host.billingSettings = billingSpy();
    host.catalog = catalogOf();
    useSettingsStore.setState({
      ...settingsDefaults(),
      apiMode: 'orva-credits',
      useProxy: true,
      orvaApiKey: orvaKey,
      orvaEndpoint: PROXY_ENDPOINT,
    });
    useChatStore.setState(chatDefaults());
    useKnowledgeStore.setState({ documents: [] });
  });

  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  afterAll(async () => {
    setTransport(null);
    bindBillingSettingsReader(null);
    bindProviderCatalog(null);
    await harness?.stop();
    await standin?.stop();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  return host;
}

/** The host's answer to a file-information call. */
export const fileInfo = (path: string) => invoke('fs_get_info', { path });
