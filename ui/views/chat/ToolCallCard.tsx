// A tool call inside a reply: a collapsed header with its state, name and a
// summary of its arguments; expanded, the arguments and the output, or the
// raw body when it is not JSON.
import { useState } from 'react';
import { describeToolCall, prettyToolValue } from './messageParts';

/** Fixed Norwegian badge words, not translated. */
const BADGE_OK = 'verktøy';
const BADGE_FAILED = 'feilet';
/** Fixed section headings of an expanded card. */
const ARGS_HEADING = 'Args';
const OUTPUT_HEADING = 'Output';

export function ToolCallCard({ label, body }: { label: string; body: string }) {
  const [open, setOpen] = useState(false);
  const call = describeToolCall(label, body);
  return (
    <div
      data-testid="tool-card"
      data-failed={call.failed}
      className="my-2 overflow-hidden rounded-md border border-orva-light-border text-xs dark:border-orva-dark-border"
    >
      <button
        type="button"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
        className="flex w-full items-center gap-2 px-2.5 py-1.5 text-left hover:bg-black/5 dark:hover:bg-white/5"
      >
        <span
          className={`shrink-0 rounded px-1.5 py-0.5 font-medium ${
            call.failed ? 'bg-orva-danger/15 text-orva-danger' : 'bg-orva-accent/15 text-orva-accent'
          }`}
        >
          {call.failed ? BADGE_FAILED : BADGE_OK}
        </span>
        <span className="shrink-0 font-mono font-semibold">{call.name}</span>
        <span className="min-w-0 flex-1 truncate font-mono text-orva-light-muted dark:text-orva-dark-muted">{call.summary}</span>
        <span aria-hidden className="shrink-0 text-orva-light-muted dark:text-orva-dark-muted">
          {open ? '▼' : '▶'}
        </span>
      </button>
      {open && (
        <div className="border-t border-orva-light-border px-2.5 py-2 dark:border-orva-dark-border">
          {call.parsed ? (
            <>
              <div className="mb-1 font-semibold">{ARGS_HEADING}</div>
              <pre className="mb-2 overflow-x-auto font-mono">{prettyToolValue(call.parsed.args, false)}</pre>
              <div className="mb-1 font-semibold">{OUTPUT_HEADING}</div>
              <pre className="max-h-64 overflow-auto rounded bg-orva-light-bg p-2 font-mono dark:bg-orva-dark-bg">
                {prettyToolValue(call.parsed.output, true)}
              </pre>
            </>
          ) : (
            <pre className="max-h-64 overflow-auto whitespace-pre-wrap font-mono">{body}</pre>
          )}
        </div>
      )}
    </div>
  );
}
