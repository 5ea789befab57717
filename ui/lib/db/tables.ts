// The tables of the local database and every column of the current schema:
// the closed lists from which the only names that may enter a statement's
// text are taken (see `table` and `columns` in ./sql).

export type TableName =
  | 'conversations'
  | 'messages'
  | 'settings'
  | 'lab_results'
  | 'knowledge_docs'
  | 'analytics_events'
  | 'models'
  | 'help_articles'
  | 'help_faq'
  | 'outbox'
  | 'audit_log'
  | 'lab_test_definitions';

export const TABLE_NAMES: readonly TableName[] = [
  'conversations',
  'messages',
  'settings',
  'lab_results',
  'knowledge_docs',
  'analytics_events',
  'models',
  'help_articles',
  'help_faq',
  'outbox',
  'audit_log',
  'lab_test_definitions',
];

/** Every column of the current schema, in the physical order of a new file. */
export const SCHEMA_COLUMNS = {
  conversations: ['id', 'title', 'created_at', 'updated_at', 'auto_titled', 'user_id'],
  messages: [
    'id', 'conv_id', 'role', 'content', 'tokens_saved', 'recall_count', 'compression_ratio', 'original_tokens',
    'compressed_tokens', 'cost_with_orva', 'cost_without_orva', 'model_used', 'routing_reason', 'recall_keywords',
    'recall_sources', 'ts', 'qrn_data', 'customer_charge', 'gross_savings', 'balance_after', 'customer_savings',
    'orvaco_profit', 'customer_type', 'user_id', 'tokens_saved_customer', 'tokens_saved_orvaco', 'bonus_burn', 'mode',
    'first_turn', 'balance_estimated', 'listprice_usd', 'tier', 'enterprise_discount_pct_applied', 'request_id',
  ],
  settings: ['key', 'value'],
  lab_results: ['id', 'test_type', 'run_at', 'result_json', 'user_id'],
  knowledge_docs: ['id', 'filename', 'content', 'pinned', 'created_at', 'user_id'],
  analytics_events: [
    'id', 'event_type', 'tokens_saved', 'cost_saved', 'compression_ratio', 'model', 'ts', 'user_id',
  ],
  models: [
    'id', 'name', 'provider', 'provider_key', 'input_price_per_1k', 'output_price_per_1k', 'available', 'updated_at',
    'user_id', 'categories',
  ],
  help_articles: ['id', 'category', 'lang', 'sort_order', 'title', 'body', 'icon'],
  help_faq: ['id', 'lang', 'sort_order', 'question', 'answer'],
  outbox: [
    'id', 'endpoint', 'method', 'body', 'headers', 'created_at', 'attempts', 'next_retry_at', 'last_error', 'kind',
    'dedupe_key', 'user_id',
  ],
  audit_log: ['id', 'user_id', 'category', 'action', 'details', 'ts'],
  lab_test_definitions: [
    'id', 'sort_order', 'category', 'runner', 'host_command', 'script_path_key', 'duration_estimate', 'icon',
    'name_en', 'name_nb', 'summary_en', 'summary_nb', 'details_en', 'details_nb', 'what_it_measures_en',
    'what_it_measures_nb', 'prerequisites_en', 'prerequisites_nb', 'enabled',
  ],
} as const satisfies Record<TableName, readonly string[]>;

/** A column of one table. */
export type ColumnName<T extends TableName> = (typeof SCHEMA_COLUMNS)[T][number];
