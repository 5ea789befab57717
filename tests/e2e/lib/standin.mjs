// The loopback OrvaCo stand-in (build/test/orvaco-standin) for end-to-end
// tests: started per test file, it prints {"port","ca_file"} and serves on
// 127.0.0.1 until ended. env() gives the test build's hooks that send the
// configured host names to it.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { request } from 'node:https';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { binary } from './webdriver.mjs';

const standinPath = process.env.OVD_STANDIN ?? join(dirname(binary), 'orvaco-standin');

export class Standin {
  static async start() {
    const proc = spawn(standinPath, [], { stdio: ['ignore', 'pipe', 'inherit'] });
    const line = await new Promise((res, rej) => {
      const lines = createInterface({ input: proc.stdout });
      lines.once('line', (l) => {
        lines.close();
        res(l);
      });
      proc.once('exit', (code) => rej(new Error(`orvaco-standin ended (${code}) before it was ready`)));
    });
    const { port, ca_file: caFile } = JSON.parse(line);
    return new Standin(proc, port, caFile);
  }

  constructor(proc, port, caFile) {
    this.proc = proc;
    this.port = port;
    this.caFile = caFile;
    this.ca = readFileSync(caFile);
  }

  /**
   * The program's environment: every allowed host, and the extra public
   * names given, connect to the stand-in; its throwaway CA is trusted.
   */
  env(publicNames = []) {
    const entries = [`allowed:${this.port}`, ...publicNames.map((n) => `${n}::127.0.0.1:${this.port}`)];
    return { OVD_TEST_RESOLVE: entries.join(','), OVD_TEST_CA_FILE: this.caFile };
  }

  /** The stand-in's request log: [{method, path, headers}], oldest first. */
  requests() {
    return new Promise((res, rej) => {
      const req = request(
        { host: '127.0.0.1', port: this.port, path: '/__standin/requests', servername: 'orvaco.test', ca: this.ca },
        (r) => {
          let body = '';
          r.setEncoding('utf8');
          r.on('data', (d) => (body += d));
          r.on('end', () => res(JSON.parse(body).filter((e) => e.path !== '/__standin/requests')));
        },
      );
      req.on('error', rej);
      req.end();
    });
  }

  async stop() {
    if (this.proc.exitCode !== null) return;
    const ended = new Promise((res) => this.proc.once('exit', res));
    this.proc.kill('SIGTERM');
    await ended;
  }
}
