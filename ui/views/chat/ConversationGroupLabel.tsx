// The heading of one day group in the conversation sidebar.

export function ConversationGroupLabel({ label }: { label: string }) {
  return (
    <div className="px-3 pb-1 pt-3 text-[11px] font-semibold uppercase tracking-wide text-orva-light-muted dark:text-orva-dark-muted">
      {label}
    </div>
  );
}
