// File paths in typed or pasted chat text: Windows drive paths everywhere,
// and absolute POSIX paths where the program runs on a POSIX system.
import type { PathPlatform } from '../platform';

// The characters that end a path in running text.
const PATH_CHARS = String.raw`[^\s"'<>|*?]*`;

/**
 * A drive letter, a colon, a slash or backslash, then any run of path
 * characters. The letter must not follow a letter or digit, so the "s://"
 * of "https://" is not a drive.
 */
export const WINDOWS_PATH_PATTERN = new RegExp(String.raw`(?<![\p{L}\p{N}])[A-Za-z]:[\\/]` + PATH_CHARS, 'u');

/** "/" at the start or after white space or a quote, then any run of path characters. */
export const POSIX_PATH_PATTERN = new RegExp(String.raw`(?<=^|[\s"'])/` + PATH_CHARS, 'u');

const globalOf = (pattern: RegExp): RegExp => new RegExp(pattern.source, pattern.flags + 'g');
const WINDOWS_PATHS = globalOf(WINDOWS_PATH_PATTERN);
const POSIX_PATHS = globalOf(POSIX_PATH_PATTERN);

const MIN_PATH_LENGTH = 3;

/** One quote off each end, trailing sentence punctuation off, and one trailing separator off all but a drive root. */
function cleanPath(match: string): string {
  let path = match.trim().replace(/^["']/, '').replace(/["']$/, '');
  path = path.replace(/[.,;:!?]+$/, '');
  if (path.length > MIN_PATH_LENGTH) path = path.replace(/[\\/]$/, '');
  return path;
}

/** The cleaned paths of at least 3 characters, each once, in order of first appearance. */
function collectPaths(text: string, patterns: readonly RegExp[]): string[] {
  const found: { index: number; path: string }[] = [];
  for (const pattern of patterns) {
    for (const m of text.matchAll(pattern)) found.push({ index: m.index, path: cleanPath(m[0]) });
  }
  found.sort((a, b) => a.index - b.index);
  const paths: string[] = [];
  for (const { path } of found) {
    if (path.length >= MIN_PATH_LENGTH && !paths.includes(path)) paths.push(path);
  }
  return paths;
}

/** Every distinct Windows path of `text`, in order of first appearance. */
export function extractWindowsPaths(text: string): string[] {
  return collectPaths(text, [WINDOWS_PATHS]);
}

/** The first Windows path of `text`, or null. */
export function extractWindowsPath(text: string): string | null {
  return extractWindowsPaths(text)[0] ?? null;
}

/**
 * Every distinct path of `text` in order of first appearance: Windows paths,
 * and on a POSIX system absolute POSIX paths too (a drive path found there is
 * refused later by `notAbsolutePathError`, so the user learns why).
 */
export function extractLocalPaths(text: string, platform: PathPlatform): string[] {
  return collectPaths(text, platform === 'posix' ? [WINDOWS_PATHS, POSIX_PATHS] : [WINDOWS_PATHS]);
}

/**
 * null when `path` is absolute on `platform`; otherwise the error text, since
 * the host would take a drive path on a POSIX system as a relative name.
 */
export function notAbsolutePathError(path: string, platform: PathPlatform): string | null {
  const absolute = platform === 'posix' ? path.startsWith('/') : /^[A-Za-z]:[\\/]/.test(path);
  return absolute ? null : 'Not an absolute path on this system: ' + path;
}

/** What follows the last slash or backslash of `path` ("" when it ends in one). */
export function lastPathSegment(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}

/** A pasted file's name: the last segment of its path, or the whole path when that is empty. */
export function pathFileName(path: string): string {
  return lastPathSegment(path) || path;
}

/**
 * What is left of pasted text once the files of `paths` are attached: each
 * path's first quoted occurrence, then its first bare one, removed; white
 * space collapsed to single spaces and trimmed.
 */
export function pastedTextWithout(text: string, paths: readonly string[]): string {
  let rest = text;
  for (const path of paths) {
    rest = rest.replace(`"${path}"`, () => '');
    rest = rest.replace(path, () => '');
  }
  return rest.replace(/\s+/g, ' ').trim();
}
