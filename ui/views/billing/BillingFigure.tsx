// One labelled figure of a card (a term and its value inside a <dl>): the
// top-up's trigger and amount, the usage summary's totals.
export function BillingFigure({ label, value, testId, large = false }: { label: string; value: string; testId: string; large?: boolean }) {
  return (
    <div className="flex flex-col gap-0.5 rounded-lg bg-orva-light-bg p-2.5 dark:bg-orva-dark-bg">
      <dt className="text-xs text-orva-light-muted dark:text-orva-dark-muted">{label}</dt>
      <dd className={`font-mono font-semibold ${large ? 'text-base' : 'text-sm'}`} data-testid={testId}>
        {value}
      </dd>
    </div>
  );
}
