// The PDF reports use the standard Helvetica fonts, which are not embedded
// and draw only the WinAnsi character set (Windows code page 1252). Every
// text goes through `toWinAnsi` before it is drawn, so that "CO₂", the
// Norwegian minus sign or a model name in another script come out readable
// instead of as wrong glyphs.

// Code page 1252's characters at 0x80-0x9F; 0x20-0x7E and 0xA0-0xFF are Latin-1.
const CP1252_EXTRA = new Set('€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ');

function isWinAnsi(ch: string): boolean {
  const c = ch.codePointAt(0)!;
  return ch === '\n' || (c >= 0x20 && c <= 0x7e) || (c >= 0xa0 && c <= 0xff) || CP1252_EXTRA.has(ch);
}

// Characters whose compatibility decomposition does not already give a
// WinAnsi text.
const REPLACEMENTS: Readonly<Record<string, string>> = { '\u2212': '-' };

const plainAscii = /^[\x20-\x7e\n]*$/;
const combiningMarks = /\p{M}/gu;

/**
 * The text with every character the fonts cannot draw replaced: the minus
 * sign by "-", subscript digits, narrow and thin spaces and accented letters
 * by their compatibility decomposition without marks ("₂" → "2", "ő" → "o")
 * when that is WinAnsi, anything else by "?". Line feeds stay.
 */
export function toWinAnsi(text: string): string {
  if (plainAscii.test(text)) return text;
  let out = '';
  for (const ch of text) {
    if (isWinAnsi(ch)) {
      out += ch;
      continue;
    }
    const replacement = REPLACEMENTS[ch];
    if (replacement !== undefined) {
      out += replacement;
      continue;
    }
    const base = ch.normalize('NFKD').replace(combiningMarks, '');
    out += base !== '' && [...base].every(isWinAnsi) ? base : '?';
  }
  return out;
}
