// Figures read from stored rows and server records, where a missing or
// damaged number counts as 0.

/** v when it is a finite number, else 0; -0 is 0. */
export function finiteOr0(v: unknown): number {
  return typeof v === 'number' && Number.isFinite(v) ? v || 0 : 0;
}
