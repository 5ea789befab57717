// Runs the command-line checkers that look at exported files from outside
// (xmllint from libxml2-utils; pdfinfo, pdffonts, pdftotext and pdftoppm from
// poppler-utils; qpdf). Node only.
import { spawnSync } from 'node:child_process';

export interface ToolResult {
  status: number;
  stdout: string;
  stderr: string;
}

/** Runs the tool; a missing tool fails with the package to install. */
export function runTool(tool: string, args: readonly string[], encoding: BufferEncoding = 'utf8'): ToolResult {
  const r = spawnSync(tool, args, { encoding, maxBuffer: 64 * 1024 * 1024 });
  if (r.error) {
    throw new Error(`cannot run ${tool} (install poppler-utils, qpdf and libxml2-utils): ${r.error.message}`);
  }
  return { status: r.status ?? -1, stdout: r.stdout, stderr: r.stderr };
}

/** Runs the tool and returns its output; a non-zero exit fails with its error output. */
export function toolOutput(tool: string, args: readonly string[]): string {
  const r = runTool(tool, args);
  if (r.status !== 0) throw new Error(`${tool} ${args.join(' ')} exited ${r.status}: ${r.stderr}`);
  return r.stdout;
}
