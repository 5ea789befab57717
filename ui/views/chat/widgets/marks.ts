// Signs and the fixed product wording that the widgets show the same in
// every language.
export const MARKS = {
  separator: '·',
  arrow: ' → ',
  times: '×',
  plus: '+',
  minus: '−',
  slash: '/',
  percent: '%',
  estimate: '~',
  dash: '— ',
  viaIndexing: 'via O(1) indexing',
  enterprise: 'Enterprise −',
  brain: '🧠',
  lock: '🔒',
} as const;
