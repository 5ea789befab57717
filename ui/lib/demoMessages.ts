// The demo prompts: which prompts exist, in which category and order, and the
// rules the demo page applies to them. The prompts' labels and texts live in
// the translation table under `demoMessages.<id>.label` and `.text`, so each
// language has its own version of every prompt.

/** The filter order of the categories. */
export const DEMO_CATEGORIES = ['short', 'business', 'long', 'reasoning', 'recall', 'norwegian'] as const;

export type DemoCategory = (typeof DEMO_CATEGORIES)[number];

export type DemoMessageId =
  | 'm01' | 'm02' | 'm03' | 'm04' | 'm05' | 'm06' | 'm07' | 'm08' | 'm09' | 'm10'
  | 'm11' | 'm12' | 'm13' | 'm14' | 'm15' | 'm16' | 'm17' | 'm18' | 'm19' | 'm20';

export interface DemoMessage {
  readonly id: DemoMessageId;
  readonly category: DemoCategory;
}

/** The twenty prompts in page order. */
export const DEMO_MESSAGES: readonly DemoMessage[] = [
  { id: 'm01', category: 'short' },
  { id: 'm02', category: 'short' },
  { id: 'm03', category: 'short' },
  { id: 'm04', category: 'business' },
  { id: 'm05', category: 'business' },
  { id: 'm06', category: 'business' },
  { id: 'm07', category: 'business' },
  { id: 'm08', category: 'business' },
  { id: 'm09', category: 'long' },
  { id: 'm10', category: 'long' },
  { id: 'm11', category: 'long' },
  { id: 'm12', category: 'long' },
  { id: 'm13', category: 'reasoning' },
  { id: 'm14', category: 'reasoning' },
  { id: 'm15', category: 'reasoning' },
  { id: 'm16', category: 'recall' },
  { id: 'm17', category: 'recall' },
  { id: 'm18', category: 'norwegian' },
  { id: 'm19', category: 'norwegian' },
  { id: 'm20', category: 'norwegian' },
];

/** "all" or one category. */
export type DemoFilter = 'all' | DemoCategory;

export interface NumberedDemoMessage {
  readonly message: DemoMessage;
  /** "#" and the position in the filtered list, two digits: "#01", "#02", …; it restarts in every filter. */
  readonly number: string;
}

/** The prompts `filter` shows, in table order, numbered from #01. */
export function numberDemoMessages(filter: DemoFilter): NumberedDemoMessage[] {
  return DEMO_MESSAGES.filter((m) => filter === 'all' || m.category === filter).map((message, i) => ({
    message,
    number: '#' + String(i + 1).padStart(2, '0'),
  }));
}

/** The token estimate shown on a card: one token per four characters, rounded up, and never below 1. */
export function estimatePromptTokens(text: string): number {
  return Math.max(1, Math.ceil(text.length / 4));
}

export const PREVIEW_MAX_LINES = 3;
export const PREVIEW_MAX_CHARS = 240;

/** Whether a prompt's preview can be collapsed: more than 3 lines or more than 240 characters. */
export function isCollapsiblePrompt(text: string): boolean {
  return text.split('\n').length > PREVIEW_MAX_LINES || text.length > PREVIEW_MAX_CHARS;
}

/**
 * The text a card shows: the whole prompt when it is expanded or not
 * collapsible, otherwise its first 3 lines followed by "…". A single long
 * line therefore shows whole, with the ellipsis after it.
 */
export function promptPreview(text: string, expanded: boolean): string {
  if (expanded || !isCollapsiblePrompt(text)) return text;
  return text.split('\n').slice(0, PREVIEW_MAX_LINES).join('\n') + '…';
}
