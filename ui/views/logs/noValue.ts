/** What a log cell shows for a missing or zero value. */
export const NO_VALUE = '—';
