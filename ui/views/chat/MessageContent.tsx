// A message's text as the bubble shows it: text runs with their line breaks
// and bold runs, code blocks, tool cards. Every piece of model text becomes
// a React text node, never markup.
import { memo, useMemo } from 'react';
import { splitBoldRuns, splitMessageParts, splitRunLines } from './messageParts';
import { ToolCallCard } from './ToolCallCard';

// A block per line: a growing reply changes only its last line, and the web
// view lays out that line again instead of the whole run (one long text node
// costs it a relayout of every line at every typing tick).
function TextRunView({ text }: { text: string }) {
  return splitRunLines(splitBoldRuns(text)).map((line, i) => (
    <div key={i} className="whitespace-pre-wrap break-words">
      {line.map((r, j) => (r.bold ? <strong key={j}>{r.text}</strong> : r.text))}
    </div>
  ));
}

// A code block brings its own background, in a user's bubble too, so it sets
// its own text colour rather than taking the bubble's.
function CodeBlock({ language, body }: { language: string | null; body: string }) {
  return (
    <div className="my-2 overflow-hidden rounded-md border border-orva-light-border bg-orva-light-bg text-orva-light-text dark:border-orva-dark-border dark:bg-orva-dark-bg dark:text-orva-dark-text">
      {language !== null && (
        <div className="border-b border-orva-light-border px-3 py-1 text-xs text-orva-light-muted dark:border-orva-dark-border dark:text-orva-dark-muted">
          {language}
        </div>
      )}
      <pre className="overflow-x-auto px-3 py-2 font-mono text-xs leading-relaxed">
        <code>{body}</code>
      </pre>
    </div>
  );
}

export const MessageContent = memo(function MessageContent({ text }: { text: string }) {
  const parts = useMemo(() => splitMessageParts(text), [text]);
  return (
    <div className="text-sm leading-relaxed" data-testid="message-content">
      {parts.map((p, i) => {
        switch (p.kind) {
          case 'text':
            return <TextRunView key={i} text={p.text} />;
          case 'code':
            return <CodeBlock key={i} language={p.language} body={p.body} />;
          case 'tool':
            return <ToolCallCard key={i} label={p.label} body={p.body} />;
        }
      })}
    </div>
  );
});
