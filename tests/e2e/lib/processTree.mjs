// The memory and the handles of a process and everything it started (the
// program, its web and network processes and their sandbox helpers), read
// from /proc. Linux only; for the benchmarks.
import { readdirSync, readFileSync } from 'node:fs';

/** The process and all its descendants, the process first; pids gone meanwhile are left out. */
export function processTree(rootPid) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const stat = readOrNull(`/proc/${name}/stat`);
    if (!stat) continue;
    const [state, ppid] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (state === 'Z') continue;
    const list = children.get(Number(ppid)) ?? [];
    list.push(Number(name));
    children.set(Number(ppid), list);
  }
  const tree = [];
  const queue = [rootPid];
  while (queue.length > 0) {
    const pid = queue.shift();
    tree.push(pid);
    queue.push(...(children.get(pid) ?? []));
  }
  return tree;
}

/**
 * One reading per process of the tree: its command name, PSS, RSS and its
 * private pages (kB, from smaps_rollup), open file descriptors and threads. A process that
 * ended while it was read is left out.
 */
export function readProcessTree(rootPid) {
  const rows = [];
  for (const pid of processTree(rootPid)) {
    const rollup = readOrNull(`/proc/${pid}/smaps_rollup`);
    const status = readOrNull(`/proc/${pid}/status`);
    let fds;
    try {
      fds = readdirSync(`/proc/${pid}/fd`).length;
    } catch {
      fds = null;
    }
    if (rollup === null || status === null || fds === null) continue;
    rows.push({
      pid,
      name: (readOrNull(`/proc/${pid}/comm`) ?? '?').trim(),
      pssKb: field(rollup, 'Pss'),
      rssKb: field(rollup, 'Rss'),
      // Its own pages (USS): unlike PSS, not changed by other programs mapping the same libraries.
      privateKb: field(rollup, 'Private_Clean') + field(rollup, 'Private_Dirty'),
      fds,
      threads: field(status, 'Threads'),
    });
  }
  return rows;
}

function field(text, key) {
  const m = new RegExp(`^${key}:\\s+(\\d+)`, 'm').exec(text);
  return m ? Number(m[1]) : 0;
}

function readOrNull(path) {
  try {
    return readFileSync(path, 'utf8');
  } catch {
    return null;
  }
}
