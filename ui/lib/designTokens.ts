// Overrides of the stylesheet's colour tokens that the account server may
// send. A token "orva-accent" is the root element's custom property
// "--color-orva-accent", which every utility of that colour reads.

/** "orva" and one to three groups of a hyphen and lower-case letters or digits. */
export const DESIGN_TOKEN_NAME = /^orva(-[a-z0-9]+){1,3}$/;

/** The part of the root element that receives the tokens. */
export interface TokenTarget {
  style: Pick<CSSStyleDeclaration, 'setProperty'>;
}

/**
 * Sets "--color-" + name for every entry with a well-formed name and a
 * non-empty text value; other entries are ignored, and tokens absent from
 * the map keep their value. Values go in unchecked: `setProperty` takes one
 * value for one property and cannot add declarations, and the browser
 * ignores an invalid colour where it is used.
 */
export function applyDesignTokens(
  tokens: Readonly<Record<string, unknown>>,
  target: TokenTarget = document.documentElement,
): void {
  for (const [name, value] of Object.entries(tokens)) {
    if (typeof value !== 'string' || value === '' || !DESIGN_TOKEN_NAME.test(name)) continue;
    target.style.setProperty(`--color-${name}`, value);
  }
}
