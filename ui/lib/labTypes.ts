// The records a built-in lab test and the runner exchange.

/** A built-in test's descriptor. The lab view lists what the definition row says; it reads only `id`, `hitsLiveApi` and `estimatedCostUsd` from here. */
export interface LabTestMeta {
  id: string;
  /** English display name. */
  name: string;
  nameNb: string;
  summary: string;
  summaryNb: string;
  icon: LabTestIcon;
  /** Lower first. */
  sortOrder: number;
  durationEstimate: string;
  /** The test sends real traffic that the user pays for. */
  hitsLiveApi: boolean;
  /** Worst-case cost in USD of one run before compression, rounded up; 0 for tests that send nothing. */
  estimatedCostUsd: number;
}

export type LabTestIcon = 'flask-conical' | 'target' | 'zap' | 'sliders-horizontal';

export type LabTestCategory = 'compression' | 'memory' | 'billing' | 'security' | 'accuracy' | 'health' | 'estimation';

/** Runner kinds the lab dispatches on; "node-script" rows are disabled by seeding and never run. */
export type LabRunnerKind = 'in-app' | 'http-probe' | 'token-estimate';

export interface LabTestMetric {
  name: string;
  value: number;
  unit?: string;
}

export interface LabTestChartPoint {
  /** The name of one line of the chart. */
  series: string;
  x: number;
  y: number;
}

export interface LabTestContext {
  /** Appends one line to the live output. */
  log(line: string): void;
  metric(name: string, value: number, unit?: string): void;
  chartPoint(series: string, x: number, y: number): void;
  /** The turn about to be sent, from 1, of the `total` the run will send; shown while it runs. */
  progress(turn: number, total: number): void;
  /** Cooperative cancellation, checked by a test between turns. */
  signal: AbortSignal;
  /** Model id chosen by the user, handed to the runner's model pick. */
  modelOverride?: string;
}

export interface LabTestResult {
  /** The test showed what it set out to prove. */
  ok: boolean;
  /** One sentence in English. */
  verdict: string;
  verdictNb?: string;
  /** Empty for a built-in test: the runner builds output, metrics and chart from the context. */
  output: string;
  metrics: LabTestMetric[];
  chart?: LabTestChartPoint[];
}

/** A test's run operation; a failure's message becomes the verdict. */
export type LabTestRunner = (ctx: LabTestContext) => Promise<LabTestResult>;

/** One definition row in the interface language. */
export interface LabTestDefinition {
  id: string;
  sortOrder: number;
  category: string;
  runner: string;
  durationEstimate: string | null;
  icon: string;
  name: string;
  summary: string;
  details: string;
  whatItMeasures: string | null;
  prerequisites: string | null;
  enabled: boolean;
}

/** One entry of a test's run history. */
export interface LabRunSummary {
  id: string;
  testType: string;
  runAt: string;
  ok: boolean;
  durationMs: number | null;
  /** At most 120 characters. */
  preview: string;
}

/** What the view hands to one run. */
export interface LabRunOptions {
  /** Set when the user cancels this run. */
  signal?: AbortSignal;
  /** A model id; empty or absent for the automatic choice. */
  modelOverride?: string;
  /** Called with each line a built-in test logs, as it is logged. */
  onLog?: (line: string) => void;
  /** Called as a built-in test starts each turn: the turn, from 1, of how many. */
  onProgress?: (progress: LabRunProgress) => void;
}

/** Where a running test is: the turn being sent, from 1, of the `total` it sends. */
export interface LabRunProgress {
  turn: number;
  total: number;
}

/** What one run yields; the probe and the estimate fill only the first three. */
export interface LabRunOutcome {
  ok: boolean;
  /** The whole log, lines joined by "\n". */
  output: string;
  durationMs: number;
  verdict?: string;
  verdictNb?: string;
  metrics?: LabTestMetric[];
  chart?: LabTestChartPoint[];
}

/** One message of a test's conversation. */
export interface ChatTurn {
  role: 'system' | 'user' | 'assistant';
  content: string;
}

/** The proxy's claims about one turn, read from its response headers; absent values are 0, "" or false. */
export interface OrvaTurnFields {
  originalTokens: number;
  compressedTokens: number;
  tokensSaved: number;
  /** Saved ÷ original. */
  compressionRatio: number;
  recallCount: number;
  customerCharge: number;
  grossSavings: number;
  customerSavings: number;
  orvacoProfit: number;
  listpriceUsd: number;
  tier: string;
  requestId: string;
  /** The proxy's own processing time. */
  trelmLatencyMs: number;
  /** Entries of the proxy's recall index. */
  oracleSize: number;
  pinnedFacts: number;
  /** The session's memory in KB. */
  memoryKb: number;
  bypassed: boolean;
}

/** The result of one turn through the proxy. */
export interface TurnResult {
  /** The first choice's message text, "" when absent. */
  reply: string;
  /** Every response header, name lower-cased. */
  headers: Record<string, string>;
  latencyMs: number;
  status: number;
  orva: OrvaTurnFields;
}
