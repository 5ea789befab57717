// The local database's schema: creation statements, the additive migration
// steps to the current version, the indexes and the seeded settings.
import { buildConfig } from '../../buildConfig';
import { sql, type SqlStatement, type TableName } from './sql';

export { SCHEMA_COLUMNS } from './tables';

export const DB_URL = 'sqlite:ovd.db';
export const TARGET_DB_VERSION = '1.12.0';

/** Setting keys that name secrets: never written to `settings`, deleted by every migration run. */
export const MIGRATION_PURGED_SECRET_KEYS = [
  'ORVA_API_KEY',
  'PROVIDER_API_KEY',
  'PROVIDER_API_KEY_ANTHROPIC',
  'PROVIDER_API_KEY_OPENAI',
  'AUTH_TOKEN',
  'REFRESH_TOKEN',
] as const;

export const defaultProxyAddress = (): string => buildConfig.OVD_DEFAULT_PROXY_URL;
export const defaultSignInAddress = (): string => buildConfig.OVD_DEFAULT_SIGNIN_URL;

/** Tables in creation order (the lab catalogue follows the audit index). */
export const CREATE_TABLES: readonly SqlStatement[] = [
  sql`CREATE TABLE IF NOT EXISTS conversations (
    id TEXT PRIMARY KEY,
    title TEXT NOT NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    auto_titled INTEGER NOT NULL DEFAULT 1
  )`,
  sql`CREATE TABLE IF NOT EXISTS messages (
    id TEXT PRIMARY KEY,
    conv_id TEXT NOT NULL,
    role TEXT NOT NULL,
    content TEXT NOT NULL,
    tokens_saved INTEGER DEFAULT 0,
    recall_count INTEGER DEFAULT 0,
    compression_ratio REAL DEFAULT 0,
    original_tokens INTEGER DEFAULT 0,
    compressed_tokens INTEGER DEFAULT 0,
    cost_with_orva REAL DEFAULT 0,
    cost_without_orva REAL DEFAULT 0,
    model_used TEXT,
    routing_reason TEXT,
    recall_keywords TEXT,
    recall_sources TEXT,
    ts TEXT NOT NULL,
    FOREIGN KEY (conv_id) REFERENCES conversations(id)
  )`,
  sql`CREATE TABLE IF NOT EXISTS settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
  )`,
  sql`CREATE TABLE IF NOT EXISTS lab_results (
    id TEXT PRIMARY KEY,
    test_type TEXT NOT NULL,
    run_at TEXT NOT NULL,
    result_json TEXT NOT NULL
  )`,
  sql`CREATE TABLE IF NOT EXISTS knowledge_docs (
    id TEXT PRIMARY KEY,
    filename TEXT NOT NULL,
    content TEXT NOT NULL,
    pinned INTEGER DEFAULT 0,
    created_at TEXT NOT NULL
  )`,
  sql`CREATE TABLE IF NOT EXISTS analytics_events (
    id TEXT PRIMARY KEY,
    event_type TEXT NOT NULL,
    tokens_saved INTEGER DEFAULT 0,
    cost_saved REAL DEFAULT 0,
    compression_ratio REAL DEFAULT 0,
    model TEXT,
    ts TEXT NOT NULL
  )`,
  sql`CREATE TABLE IF NOT EXISTS models (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    provider TEXT NOT NULL,
    provider_key TEXT NOT NULL,
    input_price_per_1k REAL NOT NULL,
    output_price_per_1k REAL NOT NULL,
    available INTEGER DEFAULT 1,
    updated_at TEXT NOT NULL
  )`,
  sql`CREATE TABLE IF NOT EXISTS help_articles (
    id TEXT PRIMARY KEY,
    category TEXT NOT NULL,
    lang TEXT NOT NULL DEFAULT 'en',
    sort_order INTEGER DEFAULT 0,
    title TEXT NOT NULL,
    body TEXT NOT NULL,
    icon TEXT DEFAULT 'info'
  )`,
  sql`CREATE TABLE IF NOT EXISTS help_faq (
    id TEXT PRIMARY KEY,
    lang TEXT NOT NULL DEFAULT 'en',
    sort_order INTEGER DEFAULT 0,
    question TEXT NOT NULL,
    answer TEXT NOT NULL
  )`,
  sql`CREATE TABLE IF NOT EXISTS outbox (
    id TEXT PRIMARY KEY,
    endpoint TEXT NOT NULL,
    method TEXT NOT NULL,
    body TEXT,
    headers TEXT,
    created_at TEXT NOT NULL,
    attempts INTEGER NOT NULL DEFAULT 0,
    next_retry_at TEXT NOT NULL,
    last_error TEXT,
    kind TEXT NOT NULL,
    dedupe_key TEXT
  )`,
  sql`CREATE TABLE IF NOT EXISTS audit_log (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    category TEXT NOT NULL,
    action TEXT NOT NULL,
    details TEXT,
    ts TEXT NOT NULL
  )`,
];

export const CREATE_AUDIT_INDEX = sql`CREATE INDEX IF NOT EXISTS idx_audit_log_user_ts ON audit_log (user_id, ts DESC)`;

export const CREATE_LAB_DEFINITIONS = sql`CREATE TABLE IF NOT EXISTS lab_test_definitions (
    id TEXT PRIMARY KEY,
    sort_order INTEGER DEFAULT 0,
    category TEXT NOT NULL,
    runner TEXT NOT NULL,
    host_command TEXT,
    script_path_key TEXT,
    duration_estimate TEXT,
    icon TEXT DEFAULT 'flask-conical',
    name_en TEXT NOT NULL,
    name_nb TEXT NOT NULL,
    summary_en TEXT NOT NULL,
    summary_nb TEXT NOT NULL,
    details_en TEXT NOT NULL,
    details_nb TEXT NOT NULL,
    what_it_measures_en TEXT,
    what_it_measures_nb TEXT,
    prerequisites_en TEXT,
    prerequisites_nb TEXT,
    enabled INTEGER DEFAULT 1
  )`;

/** Created after the migration, so the `user_id` columns they cover exist. Each is guarded on its own. */
export const GUARDED_INDEXES: readonly SqlStatement[] = [
  sql`CREATE INDEX IF NOT EXISTS idx_messages_conv_ts ON messages (conv_id, ts)`,
  sql`CREATE INDEX IF NOT EXISTS idx_messages_user_role_ts ON messages (user_id, role, ts DESC)`,
  sql`CREATE INDEX IF NOT EXISTS idx_conversations_user_updated ON conversations (user_id, updated_at DESC)`,
  sql`CREATE INDEX IF NOT EXISTS idx_outbox_due ON outbox (next_retry_at, attempts)`,
  sql`CREATE INDEX IF NOT EXISTS idx_analytics_user_ts ON analytics_events (user_id, ts DESC)`,
  // The per-model and compression reports and the savings total sum these
  // columns over every answer (or every message) of the user: read from this
  // index alone, without the table's rows and their message texts. Its order
  // also groups the answers by model.
  sql`CREATE INDEX IF NOT EXISTS idx_messages_user_role_usage ON messages (user_id, role, model_used,
    compressed_tokens, customer_charge, customer_savings, compression_ratio, tokens_saved, tokens_saved_customer,
    tokens_saved_orvaco, recall_count, listprice_usd, cost_without_orva, cost_with_orva)`,
  // The compression report's recall keywords: only the rows that hold any, grouped by their text.
  sql`CREATE INDEX IF NOT EXISTS idx_messages_user_recall_keywords ON messages (user_id, recall_keywords, ts)
    WHERE recall_keywords IS NOT NULL AND recall_keywords <> ''`,
];

/** Seeded with INSERT OR IGNORE at every open, in this order. */
export function settingsSeeds(): ReadonlyArray<readonly [string, string]> {
  return [
    ['USER_ID', ''],
    ['USER_EMAIL', ''],
    ['AGENT_ID', ''],
    ['ORVA_ENDPOINT', defaultProxyAddress()],
    ['VM1_AUTH_URL', defaultSignInAddress()],
    ['theme', 'dark'],
    ['language', 'en'],
  ];
}

/** Tables whose rows carry the signed-in user's id (back-filled by step 1.5.0, in this order). */
export const USER_SCOPED_TABLES = [
  'conversations',
  'messages',
  'knowledge_docs',
  'lab_results',
  'analytics_events',
] as const satisfies readonly TableName[];

export interface MigrationStep {
  readonly version: string;
  /** Each ALTER is tried on its own; only "duplicate column name" counts as done already. */
  readonly alters: readonly SqlStatement[];
  /** Step 1.5.0 gives owner-less rows to the stored user. */
  readonly backfillUserId?: true;
  /**
   * Step 1.12.0 gives the queued writes an owner: the stored user, or,
   * when nobody is stored, none, and then they are dead (nobody may be
   * sent another account's write).
   */
  readonly ownQueuedWrites?: true;
}

/** The error a queued write keeps when it was made dead for want of an owner. */
export const UNOWNED_QUEUED_WRITE_ERROR = 'queued before writes carried their account, with nobody signed in';

/**
 * Settings row set by a migration run that leaves rows without an owner in
 * the user-owned tables: the next signed-in user adopts them, once.
 */
export const UNOWNED_ROWS_PENDING_KEY = 'UNOWNED_ROWS_PENDING';

export const MIGRATION_STEPS: readonly MigrationStep[] = [
  { version: '1.2.0', alters: [sql`ALTER TABLE messages ADD COLUMN qrn_data TEXT`] },
  {
    version: '1.3.0',
    alters: [
      sql`ALTER TABLE messages ADD COLUMN customer_charge REAL DEFAULT 0`,
      sql`ALTER TABLE messages ADD COLUMN gross_savings REAL DEFAULT 0`,
      sql`ALTER TABLE messages ADD COLUMN balance_after REAL`,
    ],
  },
  {
    version: '1.4.0',
    alters: [
      sql`ALTER TABLE messages ADD COLUMN customer_savings REAL DEFAULT 0`,
      sql`ALTER TABLE messages ADD COLUMN orvaco_profit REAL DEFAULT 0`,
      sql`ALTER TABLE messages ADD COLUMN customer_type TEXT`,
    ],
  },
  {
    version: '1.5.0',
    alters: [
      sql`ALTER TABLE conversations ADD COLUMN user_id TEXT`,
      sql`ALTER TABLE messages ADD COLUMN user_id TEXT`,
      sql`ALTER TABLE knowledge_docs ADD COLUMN user_id TEXT`,
      sql`ALTER TABLE lab_results ADD COLUMN user_id TEXT`,
      sql`ALTER TABLE analytics_events ADD COLUMN user_id TEXT`,
    ],
    backfillUserId: true,
  },
  {
    version: '1.6.0',
    alters: [
      sql`ALTER TABLE messages ADD COLUMN tokens_saved_customer INTEGER DEFAULT 0`,
      sql`ALTER TABLE messages ADD COLUMN tokens_saved_orvaco INTEGER DEFAULT 0`,
    ],
  },
  { version: '1.7.1', alters: [sql`ALTER TABLE messages ADD COLUMN bonus_burn REAL DEFAULT 0`] },
  {
    version: '1.8.0',
    alters: [
      sql`ALTER TABLE messages ADD COLUMN mode TEXT`,
      sql`ALTER TABLE messages ADD COLUMN first_turn INTEGER DEFAULT 0`,
      sql`ALTER TABLE messages ADD COLUMN balance_estimated INTEGER DEFAULT 0`,
      sql`ALTER TABLE messages ADD COLUMN listprice_usd REAL DEFAULT 0`,
      sql`ALTER TABLE messages ADD COLUMN tier TEXT`,
      sql`ALTER TABLE messages ADD COLUMN enterprise_discount_pct_applied REAL DEFAULT 0`,
      sql`ALTER TABLE messages ADD COLUMN request_id TEXT`,
    ],
  },
  {
    version: '1.9.0',
    alters: [sql`ALTER TABLE models ADD COLUMN user_id TEXT`, sql`ALTER TABLE models ADD COLUMN categories TEXT`],
  },
  {
    version: '1.10.0',
    alters: [sql`ALTER TABLE conversations ADD COLUMN auto_titled INTEGER NOT NULL DEFAULT 1`],
  },
  { version: '1.11.0', alters: [sql`ALTER TABLE messages ADD COLUMN recall_sources TEXT`] },
  { version: '1.12.0', alters: [sql`ALTER TABLE outbox ADD COLUMN user_id TEXT`], ownQueuedWrites: true },
];
