// How a message's text is cut into what the bubble renders: text runs, code
// blocks and tool cards from fenced blocks, bold runs inside text, and the
// tool card's name, state and summary. Hand-written on purpose: a markdown
// library's rules differ from these, and model text must only ever become
// React text nodes.
import { formatElapsed } from '../../lib/format';

export type MessagePart =
  | { kind: 'text'; text: string }
  | { kind: 'code'; language: string | null; body: string }
  | { kind: 'tool'; label: string; body: string };

const FENCE = '```';

/**
 * Fenced blocks: three backticks, an info string to the end of that line,
 * an optional line feed, then the shortest run up to the next three
 * backticks. An unclosed fence stays text, backticks included.
 */
export function splitMessageParts(text: string): MessagePart[] {
  const parts: MessagePart[] = [];
  let from = 0;
  let textStart = 0;
  for (;;) {
    const open = text.indexOf(FENCE, from);
    if (open < 0) break;
    const lineEnd = text.indexOf('\n', open + FENCE.length);
    const infoEnd = lineEnd < 0 ? text.length : lineEnd;
    // The info string runs to the line's end, backticks included: a fence
    // closed on its own line ("Run ```npm ci``` to install.") opens no block.
    const info = text.slice(open + FENCE.length, infoEnd);
    const bodyStart = lineEnd < 0 ? infoEnd : lineEnd + 1;
    const close = text.indexOf(FENCE, bodyStart);
    if (close < 0) break;
    if (open > textStart) parts.push({ kind: 'text', text: text.slice(textStart, open) });
    const label = info.trim();
    const body = text.slice(bodyStart, close).trimEnd();
    if (label.startsWith('tool:')) parts.push({ kind: 'tool', label, body });
    else parts.push({ kind: 'code', language: label === '' ? null : label, body });
    from = textStart = close + FENCE.length;
  }
  if (textStart < text.length) parts.push({ kind: 'text', text: text.slice(textStart) });
  return parts;
}

export type TextRun = { bold: boolean; text: string };

const BOLD = /\*\*([^*]+)\*\*/g;

/** "**" + one or more characters other than "*" + "**" is bold, without its asterisks. */
export function splitBoldRuns(text: string): TextRun[] {
  const runs: TextRun[] = [];
  let last = 0;
  for (const m of text.matchAll(BOLD)) {
    if (m.index > last) runs.push({ bold: false, text: text.slice(last, m.index) });
    runs.push({ bold: true, text: m[1] ?? '' });
    last = m.index + m[0].length;
  }
  if (last < text.length) runs.push({ bold: false, text: text.slice(last) });
  return runs;
}

/**
 * The runs cut into lines, for a block per line: each line but the last
 * keeps its line feed at its end (so the text content is the text itself),
 * and a text that ends with a line feed has no empty last line. A run may
 * span lines (a bold run across a line feed stays bold on both).
 */
export function splitRunLines(runs: readonly TextRun[]): TextRun[][] {
  const lines: TextRun[][] = [[]];
  for (const run of runs) {
    const pieces = run.text.split('\n');
    pieces.forEach((piece, i) => {
      const last = i === pieces.length - 1;
      const text = last ? piece : piece + '\n';
      if (text !== '') lines[lines.length - 1]!.push({ bold: run.bold, text });
      if (!last) lines.push([]);
    });
  }
  if (lines.length > 1 && lines[lines.length - 1]!.length === 0) lines.pop();
  return lines;
}

export const TOOL_SUMMARY_MAX = 80;

export interface ToolCall {
  name: string;
  failed: boolean;
  /** The parsed body, or null when it is not JSON. */
  parsed: { args?: unknown; output?: unknown } | null;
  /** The JSON text of the arguments, cut to 77 characters and "…" when longer than 80. */
  summary: string;
}

function parseBody(body: string): ToolCall['parsed'] {
  try {
    const value: unknown = JSON.parse(body);
    return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as ToolCall['parsed']) : null;
  } catch {
    return null;
  }
}

export function describeToolCall(label: string, body: string): ToolCall {
  const failed = label.endsWith(':error');
  let name = label.startsWith('tool:') ? label.slice('tool:'.length) : label;
  if (failed) name = name.slice(0, -':error'.length);
  const parsed = parseBody(body);
  const argsText = parsed && parsed.args !== undefined ? (JSON.stringify(parsed.args) ?? '') : '';
  const summary = argsText.length > TOOL_SUMMARY_MAX ? argsText.slice(0, TOOL_SUMMARY_MAX - 3) + '…' : argsText;
  return { name, failed, parsed, summary };
}

/** A value pretty-printed with two-space indentation; {} when absent, a text unchanged when `textAsIs`. */
export function prettyToolValue(value: unknown, textAsIs: boolean): string {
  if (value === undefined) return '{}';
  if (textAsIs && typeof value === 'string') return value;
  return JSON.stringify(value, null, 2) ?? '{}';
}

/** "5s" below a minute, "1:05" from a minute on; null for the first 5 seconds. */
export function typingElapsedText(elapsedMs: number): string | null {
  return elapsedMs < 5000 ? null : formatElapsed(elapsedMs);
}
