#!/usr/bin/env node
// A stand-in for the desktop's browser, for OVD_TEST_BROWSER_LAUNCHER: the
// program runs it with the address as its one argument (no shell).
//
// It appends {"opened": address} to the file named by OVD_FAKE_BROWSER_LOG
// (one JSON line per address). When the address is a sign-in on the
// stand-in (an https address whose path ends in /connect/authorize) and
// OVD_FAKE_BROWSER_FOLLOW is not "0", it walks it as a browser would: GET
// the address from the stand-in (OVD_TEST_RESOLVE's "allowed:PORT", the CA
// of OVD_TEST_CA_FILE: the variables the program itself was given), take
// the redirect, and GET the loopback callback with "localhost" read as
// 127.0.0.1, retrying while nothing listens there yet. The outcome is
// appended as {"followed", "redirect", "callback_status"} or
// {"followed", "error"}. Exits 0 either way; gives up after 20 s.
import { readFileSync } from 'node:fs';
import { request as httpRequest } from 'node:http';
import { request as httpsRequest } from 'node:https';
import { setTimeout as sleep } from 'node:timers/promises';
import { appendBrowserLog } from './standin.mjs';

const address = process.argv[2] ?? '';
const logFile = process.env.OVD_FAKE_BROWSER_LOG;
const log = (entry) => {
  if (logFile) appendBrowserLog(logFile, entry);
};

function get(send, options) {
  return new Promise((res, rej) => {
    const req = send(options, (r) => {
      r.resume();
      r.on('end', () => res(r));
    });
    req.on('error', rej);
    req.setTimeout(10000, () => req.destroy(new Error(`no answer from ${options.headers.host}`)));
    req.end();
  });
}

function standinPort() {
  const entry = (process.env.OVD_TEST_RESOLVE ?? '').split(',').find((e) => e.trim().startsWith('allowed:'));
  return entry ? Number(entry.trim().slice('allowed:'.length)) : null;
}

async function follow(url) {
  const port = standinPort();
  if (!port) throw new Error('OVD_TEST_RESOLVE names no allowed:PORT');
  const page = await get(httpsRequest, {
    host: '127.0.0.1',
    port,
    agent: false,
    path: url.pathname + url.search,
    servername: url.hostname,
    headers: { host: url.host },
    ca: readFileSync(process.env.OVD_TEST_CA_FILE ?? ''),
  });
  const location = page.headers.location;
  if (page.statusCode < 300 || page.statusCode > 399 || !location) {
    throw new Error(`the sign-in page answered ${page.statusCode} without a redirect`);
  }
  const callback = new URL(location);
  if (callback.protocol !== 'http:' || callback.hostname !== 'localhost') return { redirect: location };
  const deadline = Date.now() + 15000;
  for (;;) {
    try {
      const answer = await get(httpRequest, {
        host: '127.0.0.1',
        agent: false,
        port: Number(callback.port || 80),
        path: callback.pathname + callback.search,
        headers: { host: callback.host },
      });
      return { redirect: location, callback_status: answer.statusCode };
    } catch (e) {
      // The program binds its listener just after launching the browser.
      if (e.code !== 'ECONNREFUSED' || Date.now() > deadline) throw e;
      await sleep(50);
    }
  }
}

log({ opened: address });
let url = null;
try {
  url = new URL(address);
} catch {
  // Not an address: recorded, nothing to follow.
}
if (url && url.protocol === 'https:' && url.pathname.endsWith('/connect/authorize') && process.env.OVD_FAKE_BROWSER_FOLLOW !== '0') {
  const giveUp = setTimeout(() => {
    log({ followed: address, error: 'gave up after 20 s' });
    process.exit(0);
  }, 20000);
  try {
    log({ followed: address, ...(await follow(url)) });
  } catch (e) {
    log({ followed: address, error: e.message });
  }
  clearTimeout(giveUp);
}
