// scripts/demo as a new user starts it, without a display: it builds only
// the two programs it starts, tells the private display it started and the
// one thing to do, keeps the bus daemon's noise out of the terminal, and
// opens the sign-in view against its own stand-in. The build tools are
// stand-ins that record what they were asked to do, so the test builds
// nothing (the test build is there already) and touches no package.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { waitFor } from './lib/webdriver.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '../..');

/** True while an X server answers on the display. */
function displayAnswers(display) {
  try {
    execFileSync('xdpyinfo', ['-display', display], { stdio: 'ignore', timeout: 5000 });
    return true;
  } catch {
    return false;
  }
}

describe('scripts/demo on a machine without a display', () => {
  let dir;
  let demo;
  let output = '';
  let exited;
  before(() => {
    dir = mkdtempSync(join(tmpdir(), 'ovd-demo-test-'));
    const bin = join(dir, 'bin');
    mkdirSync(bin);
    for (const tool of ['cmake', 'ninja', 'npm']) {
      const path = join(bin, tool);
      // One line a call: its arguments, then whether the page's type check was left out.
      writeFileSync(path, `#!/bin/sh\nprintf '%s|%s\\n' "$*" "\${OVD_PAGE_TYPECHECK:-}" >> "${join(dir, `${tool}.calls`)}"\n`);
      chmodSync(path, 0o755);
    }
    const env = { ...process.env, PATH: `${bin}:${process.env.PATH}`, OVD_JOBS: '2' };
    // As from a plain terminal: no display and no desktop session around it.
    for (const name of ['DISPLAY', 'OVD_IN_DESKTOP', 'OVD_DISPLAY_KEEP', 'OVD_DEMO_INNER', 'DBUS_SESSION_BUS_ADDRESS']) delete env[name];
    demo = spawn(join(root, 'scripts/demo'), [], { cwd: root, env, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
    demo.stdout.on('data', (d) => (output += d));
    demo.stderr.on('data', (d) => (output += d));
    exited = new Promise((resolve) => demo.on('exit', resolve));
  });
  after(async () => {
    if (demo.exitCode === null && demo.signalCode === null) {
      process.kill(-demo.pid, 'SIGKILL');
      await exited;
    }
    rmSync(dir, { recursive: true, force: true });
  });

  it('builds only the program and the stand-in of the test build', async () => {
    await waitFor(() => /Press "Sign in"/.test(output), { timeout: 60000, what: `the instruction in:\n${output}` });
    const calls = readFileSync(join(dir, 'ninja.calls'), 'utf8').trim().split('\n').map((line) => line.split('|'));
    const testBuild = `${root}/build/test`;
    const targets = calls.map(([args]) => {
      const [, buildDir, rest] = args.match(/^-C (\S+) -j \d+ (.+)$/) ?? [];
      assert.equal(buildDir, testBuild, args);
      return rest.split(' ');
    });
    // First their C++ (while npm ci runs), then the two programs, the page without its type check.
    assert.equal(calls.length, 2, calls.join('\n'));
    assert.deepEqual(targets[1], ['orva-vendrel', 'orvaco-standin']);
    assert.deepEqual([calls[0][1], calls[1][1]], ['', '0']);
    // The first step is part of the second: with it, the real build has no command more.
    const commands = (names) =>
      [...new Set(execFileSync('ninja', ['-C', testBuild, '-t', 'commands', ...names], { encoding: 'utf8' }).split('\n'))].sort();
    const needed = new Set(commands(targets[1]));
    assert.deepEqual(commands([...targets[0], ...targets[1]]).filter((command) => !needed.has(command)), []);
    assert.match(readFileSync(join(dir, 'cmake.calls'), 'utf8'), /-B \S+\/build\/test /);
  });

  it('says which display it started and the one thing to do, and opens the sign-in view there', async () => {
    const display = output.match(/DISPLAY=(:\d+)/)?.[1];
    assert.ok(display, output);
    assert.match(output, /Press "Sign in" in the window: the stand-in's browser completes the sign-in by itself\./);
    assert.ok(displayAnswers(display), `nothing answers on ${display}`);
    // The test build writes the page's console to the terminal: the sign-in view has mounted.
    await waitFor(() => output.includes('OnboardingView mounted (isConnectedToOrvaco=false)'), {
      timeout: 60000,
      what: `the sign-in view in:\n${output}`,
    });
    assert.doesNotMatch(output, /Failed to set fd limit|Activating service name=/);
  });

  it('ends with Ctrl+C, and takes its display with it', async () => {
    const display = output.match(/DISPLAY=(:\d+)/)?.[1];
    assert.ok(display && displayAnswers(display), output);
    process.kill(-demo.pid, 'SIGINT');
    await exited;
    await waitFor(() => !displayAnswers(display), { timeout: 10000, what: `${display} to close` });
  });
});
