// A failure's text in the danger colour, announced to screen readers;
// nothing when there is no text.
export function ErrorBox({ text, testId = 'error-box' }: { text: string; testId?: string }) {
  if (!text) return null;
  return (
    <p
      role="alert"
      data-testid={testId}
      className="rounded-lg border border-orva-danger/40 bg-orva-danger/10 px-3 py-2 text-sm break-words whitespace-pre-wrap text-orva-danger"
    >
      {text}
    </p>
  );
}
