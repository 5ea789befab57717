// Dotted schema versions ("1.10.0").

function parts(v: string): number[] {
  return v.split('.').map((p) => {
    const m = /^\d+/.exec(p);
    return m ? Number.parseInt(m[0], 10) : 0;
  });
}

/**
 * Negative when a < b, zero when equal, positive when a > b. Each part is read
 * from its leading digits (none counts as 0) and a missing part counts as 0,
 * so "1.10.0" > "1.9.0", "1.2" == "1.2.0" and "0" is below every real version.
 */
export function compareDottedVersions(a: string, b: string): number {
  const pa = parts(a);
  const pb = parts(b);
  const n = Math.max(pa.length, pb.length);
  for (let i = 0; i < n; i++) {
    const d = (pa[i] ?? 0) - (pb[i] ?? 0);
    if (d !== 0) return d;
  }
  return 0;
}
