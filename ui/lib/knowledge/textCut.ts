// Cutting stored text to a length counted in UTF-16 code units.

/**
 * The first `maxUnits` code units of `text`, one fewer when the cut would
 * leave the high half of a surrogate pair at the end. A lone surrogate is
 * not valid in the JSON the host reads, so a text cut through a pair would
 * make the next command that carries it (a save, a chat request) fail whole.
 * A negative limit keeps nothing.
 */
export function truncateUtf16(text: string, maxUnits: number): string {
  if (text.length <= maxUnits) return text;
  let end = Math.max(0, maxUnits);
  if (end > 0 && isHighSurrogate(text.charCodeAt(end - 1)) && isLowSurrogate(text.charCodeAt(end))) end -= 1;
  return text.slice(0, end);
}

const isHighSurrogate = (unit: number): boolean => unit >= 0xd800 && unit <= 0xdbff;
const isLowSurrogate = (unit: number): boolean => unit >= 0xdc00 && unit <= 0xdfff;
