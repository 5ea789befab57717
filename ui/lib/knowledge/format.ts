// Numbers shown inside stored or sent text.

/**
 * `n` with digit grouping: "200,000" in en-US, "200 000" (a no-break space)
 * in nb-NO. Without a locale, the runtime's default, which in the program is
 * the web view's.
 */
export function groupDigits(n: number, locale?: string): string {
  return new Intl.NumberFormat(locale, { useGrouping: true, maximumFractionDigits: 0 }).format(n);
}
