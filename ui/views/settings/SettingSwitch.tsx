// An on/off switch of the settings page: a real button with the switch
// role, its label read out, in the success colour when on.
export function SettingSwitch({
  checked,
  onChange,
  label,
  disabled = false,
  testId,
}: {
  checked: boolean;
  onChange(next: boolean): void;
  label: string;
  disabled?: boolean;
  testId?: string;
}) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      disabled={disabled}
      data-testid={testId}
      onClick={() => onChange(!checked)}
      className={
        'relative inline-flex h-5 w-9 shrink-0 items-center rounded-full transition-colors focus-visible:outline-2 ' +
        'focus-visible:outline-offset-2 focus-visible:outline-orva-accent disabled:cursor-not-allowed disabled:opacity-50 ' +
        (checked ? 'bg-orva-success' : 'bg-orva-light-border dark:bg-orva-dark-border')
      }
    >
      <span
        aria-hidden
        className={
          'inline-block h-4 w-4 rounded-full bg-white shadow transition-transform ' + (checked ? 'translate-x-[18px]' : 'translate-x-0.5')
        }
      />
    </button>
  );
}
