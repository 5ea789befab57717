// Types of the stand-in client (standin.mjs), for the page's Vitest tests.
// The answer members and the default handlers are described in full at the
// top of tests/standin/main.cpp.

/** "METHOD role /path", e.g. "GET account /api/me", "POST proxy /v1/chat/completions", "GET * /health". */
export type Endpoint = string;

export type StreamPiece =
  | string
  | { text: string; gap_ms?: number; /** The chunk carries "sent_at_ms", the wall clock in ms as it is written. */ stamp?: boolean }
  | { data: string; gap_ms?: number } | { raw: string; gap_ms?: number };

export interface StreamScript {
  /** Text pieces become OpenAI chunks; data pieces "data: …" events; raw pieces are sent as given. */
  pieces?: StreamPiece[];
  /** Wait before each piece unless the piece says otherwise. */
  gap_ms?: number;
  /** "done" (default): data: [DONE]; "close": the body ends; "drop": the connection is cut; "hang": nothing more. */
  end?: 'done' | 'close' | 'drop' | 'hang';
}

export interface Answer {
  status?: number;
  /** A null value removes a header the stand-in would add (an X-Orva-* one, say). */
  headers?: Record<string, string | string[] | null>;
  body?: string;
  json?: unknown;
  body_base64?: string;
  content_type?: string;
  /** Sent as ETag; a request whose If-None-Match matches gets 304 without a body. */
  etag?: string;
  delay_ms?: number;
  stream?: StreamScript;
  /** The default handler answers (after delay_ms). */
  pass?: true;
  /** No answer until the client leaves or a reset. */
  hang?: true;
  /** The connection closes without an answer. */
  drop?: true;
  /** 401 first unless the request carries a bearer token the stand-in accepts. */
  auth?: boolean;
  /** false: a 2xx answer on the proxy goes without the X-Orva-* usage headers. */
  orva_headers?: boolean;
  when?: { query?: Record<string, string>; headers?: Record<string, string>; body_contains?: string };
  /** How many requests it answers (1); or forever. */
  times?: number;
  forever?: boolean;
}

export interface LoggedRequest {
  time_ms: number;
  method: string;
  /** The Host header as sent. */
  host: string;
  /** "account", "proxy", "openai", "anthropic", "mistral", "google", a public name, or "". */
  role: string;
  path: string;
  /** Without "?", not decoded. */
  query: string;
  endpoint: Endpoint;
  /** Lower-case names; repeated ones joined by ", ". */
  headers: Record<string, string>;
  body: string;
  /** The body parsed as JSON, or undefined. */
  json: unknown;
}

export type RequestFilter = Endpoint | Partial<Omit<LoggedRequest, 'headers' | 'json'>> | ((entry: LoggedRequest) => boolean);

export interface TokenSet {
  access_token: string;
  token_type: 'Bearer';
  expires_in: number;
  /** Absent when issued without offline access. */
  refresh_token?: string;
  id_token: string;
  scope: string;
  /** Milliseconds since the epoch, as "ovd_auth_expires_at" holds it. */
  expires_at_ms: number;
}

export interface IssueOptions {
  /** A JSON merge patch over the account's claims, for this token only. */
  claims?: Record<string, unknown>;
  scope?: string;
  expires_in?: number;
  access_token?: string;
  refresh_token?: string;
  /** false: no refresh token, as from a provider that grants no offline access. */
  offline_access?: boolean;
}

export interface AccountState {
  claims: Record<string, unknown>;
  expires_in: number;
  rotation: boolean;
  /** false: a code grant drops offline_access and gets no refresh token. */
  offline_access: boolean;
  authorize: { mode: AuthorizeMode; error: string; error_description: string };
  profile: Record<string, unknown>;
  orva_key: string | null;
  provider_keys: Record<string, unknown>[];
  /** The /api/me/billing-settings body without customer_type (which follows the account); null: the endpoint answers 404. */
  billing_settings: Record<string, unknown> | null;
  autotopup: { enabled: boolean; trigger_usd: number; last_purchase_usd: number | null } & Record<string, unknown>;
  refunds: { refund_id: string; amount_usd: number }[];
  codes: { code: string; used: boolean; redirect_uri: string; code_challenge: string; nonce: string; scope: string }[];
  access_tokens: { token: string; expires_at: string }[];
  refresh_tokens: { token: string; active: boolean }[];
  catalogue: CatalogueState;
}

/** A model preference as the account server keeps it. */
export interface WirePreference {
  model_id: string;
  is_hidden?: boolean;
  is_favorite?: boolean;
  sort_order?: number | null;
  last_used_utc?: string | null;
}

export interface CatalogueState {
  /** The catalogue document the bootstrap answers. */
  bootstrap: unknown;
  /** Its current entity tag. */
  etag: string;
  version: string;
  /** The whole /api/me/allowed-models body, or null when it is built from the document. */
  allowed_models: unknown;
  /** null: "api" when the profile's apiMode is "own-key", else "credit". */
  customer_type: 'api' | 'credit' | null;
  preferences: Required<WirePreference>[];
  checkouts: { amount_usd: number; url: string }[];
}

export type AuthorizeMode = 'ok' | 'error' | 'wrong_state' | 'no_code' | 'no_state';

export interface StatePatch {
  /** JSON merge patch over the ID-token claims of tokens issued from now on. */
  claims?: Record<string, unknown>;
  /** JSON merge patch over the /api/me body. */
  profile?: Record<string, unknown>;
  /** JSON merge patch over the billing settings (snake_case; the first one over the defaults), or null for a 404. */
  billing_settings?: Record<string, unknown> | null;
  /** JSON merge patch over the automatic top-up ({enabled, trigger_usd, last_purchase_usd}). */
  autotopup?: Record<string, unknown>;
  /** The profile's credits.balance (and totalAvailableUsd = balance + bonus). */
  balance?: number;
  orva_key?: string | null;
  expires_in?: number;
  rotation?: boolean;
  /** false: the authority grants no offline access, so sign-ins get no refresh token. */
  offline_access?: boolean;
  authorize?: { mode?: AuthorizeMode; error?: string; error_description?: string };
  /** Replaces the registry; a key is kept only as its prefix, further members (active, lastTestStatus…) as given. */
  provider_keys?: (({ provider: string; key: string } | { provider: string; keyPrefix: string }) & Record<string, unknown>)[];
  /** Accepted as issued from now on. */
  tokens?: { access_token: string; refresh_token?: string; expires_in?: number }[];
  /** The catalogue's members to replace; preferences replace the stored list. */
  catalogue?: Partial<Pick<CatalogueState, 'bootstrap' | 'version' | 'allowed_models' | 'customer_type'>> & {
    preferences?: WirePreference[];
  };
}

/** One request as the usage history reports it; other members are sent back as given. */
export interface UsageEntrySeed {
  /** ISO-8601 UTC; its UTC date places it in the history. */
  timestamp: string;
  provider?: string;
  model?: string;
  tokens_input_sent?: number;
  tokens_output?: number;
  tokens_input_saved?: number;
  customer_charge_usd?: number;
  gross_savings_usd?: number;
  customer_savings_usd?: number;
  orvaco_profit_usd?: number;
  balance_after_usd?: number;
  [member: string]: unknown;
}

export interface UsageRecord {
  entries: UsageEntrySeed[];
  /** The /api/me/plan body; null answers 404. */
  plan: Record<string, unknown> | null;
  /** The /api/me/employees body ({employees: […]}); null answers 404. */
  employees: Record<string, unknown> | null;
  /** The /api/me/api-keys-summary body; null (the default) answers 404. */
  key_summary: Record<string, unknown> | null;
  /** The "formulas" member of /api/green-ai/formulas. */
  formulas: Record<string, unknown>;
  formulas_etag: string;
}

/** How the proxy computes its non-streamed turns (tests/standin/proxy_turns.hpp); every member optional. */
export interface ProxyBehaviour {
  /** "first" (default): X-Orva-Original-Tokens, X-Orva-Request-Id…; "second": X-Orva-Tokens-Original, X-Request-Id… */
  spelling?: 'first' | 'second';
  /** "honour" (default): X-Orva-Bypass: true is sent uncompressed, charged in full and echoed. */
  bypass?: 'honour' | 'ignore';
  /** "isolated" (default): memory per X-Orva-Session (else per conversation); "shared": one memory for all. */
  sessions?: 'isolated' | 'shared';
  /** A session remembers only its first N user messages; null (default): all. */
  memory_limit?: number | null;
  /** false: no X-Orva-Trelm-Oracle-Size, -Pinned-Facts, -Memory-Kb. */
  memory_headers?: boolean;
}

export interface ProxyTurnsState {
  behaviour: Required<ProxyBehaviour> | null;
  /** Messages remembered per session key. */
  sessions: Record<string, number>;
}

/** Where signIn stores the sign-in: the credential commands and web storage of one page. */
export interface SignInTarget {
  storeCredential(key: string, value: string): Promise<unknown>;
  setItem(key: string, value: string): unknown;
}

export interface BrowserLog {
  opened: string[];
  followed: { followed: string; redirect?: string; callback_status?: number; error?: string }[];
}

export const standinPath: string;
export const fakeBrowserPath: string;
export function fakeBrowserEnv(logFile: string, options?: { follow?: boolean }): Record<string, string>;
export function readBrowserLog(logFile: string): BrowserLog;
export function appendBrowserLog(logFile: string, entry: Record<string, unknown>): void;

export const LOST_ACCOUNT_ENDPOINTS: Endpoint[];

export class Standin {
  static start(options?: { port?: number; controlPort?: number }): Promise<Standin>;
  readonly port: number;
  readonly controlPort: number;
  readonly caFile: string;
  readonly ca: Buffer;
  env(publicNames?: string[]): { OVD_TEST_RESOLVE: string; OVD_TEST_CA_FILE: string };
  control(method: string, path: string, body?: unknown): Promise<unknown>;
  script(endpoint: Endpoint, answers: Answer | Answer[], options?: { replace?: boolean }): Promise<void>;
  scripts(): Promise<Record<Endpoint, (Answer & { plays_left: number | null })[]>>;
  clearScripts(): Promise<void>;
  requests(filter?: RequestFilter): Promise<LoggedRequest[]>;
  waitForRequest(filter: RequestFilter, options?: { timeout?: number; interval?: number }): Promise<LoggedRequest>;
  clearRequests(): Promise<void>;
  reset(): Promise<void>;
  state(): Promise<AccountState>;
  seed(patch: StatePatch): Promise<AccountState>;
  usage(): Promise<UsageRecord>;
  seedUsage(patch: Partial<UsageRecord>): Promise<UsageRecord>;
  issueTokens(options?: IssueOptions): Promise<TokenSet>;
  proxyTurns(behaviour?: ProxyBehaviour | null): Promise<ProxyTurnsState>;
  /** Profile, proxy key and catalogue answer `answer` (default {status: 404}) until a reset. */
  loseAccountServer(answer?: Answer): Promise<void>;
  signIn(page: SignInTarget, options?: IssueOptions & { orvaKey?: boolean }): Promise<TokenSet>;
  stop(): Promise<void>;
}
