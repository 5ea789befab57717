// Collects the English texts that design notes quote for translation keys.
//
// Usage: node harvest.mjs NOTES.md [MORE.md …]
//
// Recognised forms (the key in backticks or double quotation marks): `ns.key` ("Text"); `ns.key` "Text"; `ns.key` (Text)
// without quotation marks when the text starts with a capital letter; and table
// rows whose first cell names keys (separated by "," or "/") and whose second
// cell holds the texts in the same order ("A", "B" or "A" / "B"; one text for
// several keys gives each key that text); `ns.key`, English "Text"; "ns.key" = "Text". Only keys of
// keys.json count. quoted-manual.json adds what the forms cannot pair (lists,
// computed keys), corrects and drops pairings; the result is written to
// quoted-en.json and quoted-nb.json, the lists the structure check reads.
// Conflicting pairings are printed for review.
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const keys = new Set(JSON.parse(readFileSync(join(here, 'keys.json'), 'utf8')));

const forms = [
  { kind: 'quoted', re: /[`"]([A-Za-z]+(?:\.[\w-]+)+)[`"] \("((?:[^"\\]|\\.)*)"\)/g },
  { kind: 'english', re: /[`"]([A-Za-z]+(?:\.[\w-]+)+)[`"],? \(?English "((?:[^"\\]|\\.)*)"/g },
  { kind: 'equals', re: /[`"]([A-Za-z]+(?:\.[\w-]+)+)[`"] = "((?:[^"\\]|\\.)*)"/g },
  { kind: 'inline', re: /`([A-Za-z]+(?:\.[\w-]+)+)` "((?:[^"\\]|\\.)*)"/g },
  { kind: 'bare', re: /`([A-Za-z]+(?:\.[\w-]+)+)` \(([A-Z][^"()`]*)\)/g },
];

/**
 * Pairs from table rows: | `a`, `b` | "A", "B" | …. A line that names a
 * namespace ("namespace `billing`") makes the keys of the table below it, and
 * the `key` "Text" pairs on that line itself, relative to that namespace.
 */
function* tableRows(text) {
  let context = null;
  const resolve = (name) => (keys.has(name) ? name : context && keys.has(`${context}.${name}`) ? `${context}.${name}` : name);
  for (const line of text.split('\n')) {
    const isRow = /^\s*\|/.test(line);
    const named = /namespace `([\w.]+)`/.exec(line);
    if (named && !isRow) {
      context = named[1];
      for (const m of line.matchAll(/`([\w.-]+)` "((?:[^"\\]|\\.)*)"/g)) yield [resolve(m[1]), m[2]];
      continue;
    }
    if (!isRow) {
      if (line.trim()) context = null;
      continue;
    }
    if (!/^\s*\|\s*[`"]/.test(line)) continue;
    const cells = line.trim().replace(/^\|\s*/, '').replace(/\s*\|$/, '').split(' | ');
    if (cells.length < 2) continue;
    const names = [...cells[0].matchAll(/[`"]([A-Za-z][\w.-]*)[`"]/g)].map((m) => resolve(m[1]));
    const second = cells[1].trim();
    const items = second.split(/(?<=") \/ (?=")|(?<="), (?=")/).map((x) => x.trim());
    const texts = items.map((x) => (/^"[^"]*"$/.test(x) ? x.slice(1, -1) : null));
    if (names.length === 0 || texts.every((t) => t === null)) continue;
    if (texts.length === names.length) {
      for (let i = 0; i < names.length; i++) if (texts[i] !== null) yield [names[i], texts[i]];
    } else if (texts.length === 1 && texts[0] !== null) {
      for (const n of names) yield [n, texts[0]];
    }
  }
}

const found = new Map();
function note(key, value, kind) {
  if (!keys.has(key)) return;
  const seen = found.get(key);
  if (seen && seen.text !== value) {
    seen.conflicts = [...new Set([...(seen.conflicts ?? []), value])];
    return;
  }
  if (!seen) found.set(key, { text: value, kind });
}
for (const file of process.argv.slice(2)) {
  const text = readFileSync(file, 'utf8');
  for (const [key, value] of tableRows(text)) note(key, value, 'table');
  for (const { kind, re } of forms) {
    for (const m of text.matchAll(re)) {
      note(m[1], m[2], kind);
    }
  }
}
const manual = JSON.parse(readFileSync(join(here, 'quoted-manual.json'), 'utf8'));
const en = {};
for (const [key, v] of found) {
  if (v.conflicts && !(key in manual.add)) console.log(`conflict ${key}: "${v.text}" / "${v.conflicts.join('" / "')}"`);
  en[key] = v.text;
}
for (const key of manual.drop) delete en[key];
Object.assign(en, manual.add);
const ordered = (o) => {
  for (const k of Object.keys(o)) if (!keys.has(k)) throw new Error(`unknown key ${k}`);
  return Object.fromEntries([...keys].filter((k) => k in o).map((k) => [k, o[k]]));
};
writeFileSync(join(here, 'quoted-en.json'), JSON.stringify(ordered(en), null, 1) + '\n');
writeFileSync(join(here, 'quoted-nb.json'), JSON.stringify(ordered(manual.nb), null, 1) + '\n');
console.log(`${Object.keys(en).length} English and ${Object.keys(manual.nb).length} Norwegian quoted texts`);
