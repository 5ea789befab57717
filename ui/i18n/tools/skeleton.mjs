// Builds the ordered key inventory of the translation table from keylist.txt.
//
// keylist.txt holds one namespace a line: "<namespace> <count>: <members>",
// where a member is a name, a group "name.{a, b, c}" (groups nest), or the
// run "mNN to mMM, each a group {a, b}". The output, keys.json, lists every
// full key in table order; the assembler and the structure check read it.
//
// Usage: node skeleton.mjs            (writes keys.json next to this file)
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

/** Splits a member list at top-level commas. */
function splitTop(text) {
  const parts = [];
  let depth = 0;
  let cur = '';
  for (const ch of text) {
    if (ch === '{') depth++;
    if (ch === '}') depth--;
    if (ch === ',' && depth === 0) {
      parts.push(cur.trim());
      cur = '';
    } else cur += ch;
  }
  if (cur.trim()) parts.push(cur.trim());
  return parts;
}

/** Rewrites each run "mNN to mMM, each a group {…}" as the groups it names. */
function expandRuns(list) {
  return list.replace(/(?:and )?([a-z]+)(\d+) to \1(\d+), each a group \{([^}]*)\}/g, (_m, stem, from, to, inner) => {
    const groups = [];
    for (let i = Number(from); i <= Number(to); i++) {
      groups.push(`${stem}${String(i).padStart(from.length, '0')}.{${inner}}`);
    }
    return groups.join(', ');
  });
}

function expand(prefix, list, out) {
  for (const item of splitTop(list)) {
    const group = /^(\w+)\.\{(.*)\}$/.exec(item);
    if (group) {
      expand(`${prefix}${group[1]}.`, group[2], out);
      continue;
    }
    if (!/^[\w-]+$/.test(item)) throw new Error(`cannot read member "${item}"`);
    out.push(prefix + item);
  }
}

export function readKeyList(text) {
  const namespaces = [];
  for (const line of text.split('\n')) {
    if (!line.trim()) continue;
    const m = /^(\w+) (\d+): (.*)$/.exec(line);
    if (!m) throw new Error(`bad line: ${line}`);
    const keys = [];
    expand(`${m[1]}.`, expandRuns(m[3]), keys);
    if (keys.length !== Number(m[2])) {
      throw new Error(`${m[1]}: ${keys.length} keys, the list says ${m[2]}`);
    }
    namespaces.push({ name: m[1], keys });
  }
  return namespaces;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const namespaces = readKeyList(readFileSync(join(here, 'keylist.txt'), 'utf8'));
  const keys = namespaces.flatMap((n) => n.keys);
  const dup = keys.find((k, i) => keys.indexOf(k) !== i);
  if (dup) throw new Error(`duplicate key ${dup}`);
  writeFileSync(join(here, 'keys.json'), JSON.stringify(keys, null, 1) + '\n');
  const depth = (d) => keys.filter((k) => k.split('.').length === d).length;
  console.log(`${namespaces.length} namespaces, ${keys.length} keys (${depth(2)}/${depth(3)}/${depth(4)})`);
}
