#!/usr/bin/env node
// Writes tests/unit/data/url_cases.json: inputs and what Node's WHATWG `URL`
// makes of them (href, hostname, port), or null where it throws. The unit
// test compares our parser with this file, so the test needs no Node.
// Deterministic: a fixed seed, so re-running it only changes the file when
// Node's parser changes.  Usage: node scripts/gen_url_fixture.js
'use strict';
const fs = require('fs');
const path = require('path');

let seed = 20261216;
const rnd = (n) => {
  seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
  return (seed >>> 8) % n;
};
const pick = (a) => a[rnd(a.length)];

const hand = [
  'https://orvaco.com/', 'HTTPS://ORVACO.COM/api', 'https://orvaco.com:443/', 'https://orvaco.com:8443/x',
  'https://orvaco.com./', 'https://www.orvaco.com', 'https://x.orvaco.com', 'http://orvaco.com/',
  'https://orvaco.com\\@evil.example/', 'https://orvaco.com%5C@evil.example/', 'https://u:p@orvaco.com/',
  'https://orvaco.com@evil.example/', 'https://evil.example#@orvaco.com', 'https://evil.example?@orvaco.com',
  'https://evil.example\\.orvaco.com/', 'orvaco.com/path', '//orvaco.com/', '/relative', '', ' ', 'https:',
  'https://', 'https:///', 'https://:443/', 'https://@orvaco.com/', 'https://a@/', 'https://127.1/',
  'https://0x7f000001/', 'https://2130706433/', 'https://017700000001/', 'https://127.0.0.1.', 'https://127.0.0.1../',
  'https://1.2.3.4.5/', 'https://256.0.0.1/', 'https://0x100000000/', 'https://4294967295/', 'https://4294967296/',
  'https://[::1]/', 'https://[::]/', 'https://[fd12::1]:8080/', 'https://[::ffff:10.0.0.1]/',
  'https://[::ffff:127.0.0.1]/', 'https://[2001:db8::1]/', 'https://[0:0:0:0:0:0:0:1]/', 'https://[1:0:0:2:0:0:0:3]/',
  'https://[1::2::3]/', 'https://[::1/', 'https://[:1]/', 'https://[1:2:3:4:5:6:7:8:9]/', 'https://[::1.2.3.4]/',
  'https://[::1.2.3]/', 'https://[::01.2.3.4]/', 'https://[ffff::]/', 'https://bücher.de/', 'https://BÜCHER.de/',
  'https://xn--bcher-kva.de/', 'https://faß.de/', 'https://ß.example/', 'https://xn--/', 'https://xn--a.example/',
  'https://a.xn--zca/', 'https://١٢٣.example/', 'https://ex%41mple.com/', 'https://ex%2Emple.com/', 'https://%zz/',
  'https://a b/', 'https://a<b/', 'https://a%00b/', 'https://a\u00adb.com/', 'https://ＥＸＡＭＰＬＥ.com/',
  'https://１２７.0.0.1/', 'https://a..b/', 'https://../', 'https://0x/', 'https://09/', 'https://08.1/', 'https://1.0x100/',
  'https://foo.09/', 'https://foo.0x/', 'https://foo.1/', 'https://localhost/', 'https://LOCALHOST:99/',
  'https://a.local/', 'https://a.internal./', 'https://example.com/a/../b/./c', 'https://example.com/%2e%2E/x',
  'https://example.com/a b?c d#e f', 'https://example.com/ü?ü#ü', "https://example.com/?'\"<>`", 'https://example.com/#"<>`',
  'https://example.com/{}^|', 'https://example.com/\t\na\rb', '  https://example.com/  ', '\u0000https://x/\u001f',
  'file:///C:/x', 'file:///C|/x', 'file://localhost/x', 'file://host/x', 'file:c:\\x', 'file:/x/../..', 'file:',
  'mailto:someone@example.com', 'mailto:a b ?c', 'data:text/plain,hi there', 'javascript:alert(1)',
  'web+demo:/.//not-a-host/', 'foo://host:99/p', 'foo://h%41st/', 'foo://[::1]/', 'foo://a b/', 'foo://', 'foo:///x',
  'foo:/a/../../b', 'sc:\\../', 'ws://example.com:80/', 'wss://example.com:443/', 'ftp://example.com:21/',
  'https://example.com:65535/', 'https://example.com:65536/', 'https://example.com:0/', 'https://example.com:00443/',
  'https://example.com:8a/', 'https://example.com:/', 'https://a:b:c@example.com/', 'https://a@b@example.com/',
  'https://ü:ß@example.com/', 'https://%41:%3A@example.com/', 'h\ttps://example.com/', 'https://exa\nmple.com/',
  'https://example.com\\path\\x', 'https:\\\\example.com\\x', 'https:example.com', 'https:/example.com',
  'https:////example.com', 'HtTpS://Example.COM', 'https://\u200d.com/', 'https://a\u200db.com/',
  'https://example.com/\ud83d\ude00', 'https://\ud83d\ude00.example/', 'https://xn--ls8h.example/',
  'https://example.com?x#y#z', 'https://generativelanguage.googleapis.com/v1beta/models',
  'https://api.openai.com/v1/chat/completions', 'https://0.0.0.0/', 'https://255.255.255.255/', 'https://0.1.2.3/',
];

const schemes = ['https', 'http', 'HTTPS', 'ftp', 'file', 'ws', 'wss', 'foo', 'mailto', 'web+x', 'a.b-c', '1x', 'ht tp'];
const seps = ['://', ':/', ':', ':\\\\', ':///', '://\\', ':////'];
const userinfo = ['', '', '', 'u@', 'u:p@', '@', 'a@b@', '%41:x@', 'ü@', ':@', 'u:@', 'u p@'];
const hosts = [
  'example.com', 'EXAMPLE.com', 'a.b.c', '127.1', '0x7f.1', '0177.0.0.1', '4294967295', '4294967296', '1.2.3.4.5',
  '[::1]', '[1:2::3]', '[::ffff:1.2.3.4]', '[0:0:0:0:0:0:0:0]', '[1:2:3:4:5:6:7::]', '[::ffff:1.2.3.4.5]', 'bücher.de',
  'xn--bcher-kva.de', 'xn--a.com', 'exa mple', 'ex%41mple', 'a%2Eb', '%zz', '', 'ß.com', 'Ⅷ.com', 'faß.de',
  '１２７.0.0.1', 'a..b', 'a.', '..', '0x', '09', '08.1', '1.0x100', '[::1', '[:::]', '[1::2::3]', 'local host',
  'localhost', 'a.local', 'x.internal', '10.0.0.1', '172.16.0.1', '192.168.1.1', '0', '0.0', '0x0.0', '1e1', 'é.fr',
  'a_b.com', 'a-.com', '-a.com', 'ab--c.com', 'Ａ.com', 'a\u00adb', 'a\u200cb', '\u0661.com', 'a^b', 'a|b', 'a%b',
];
const ports = ['', '', '', ':', ':80', ':443', ':65535', ':65536', ':0', ':00080', ':8a', ':21', ':99999999999'];
const paths = ['', '', '/', '/a/b', '/a/../b', '/./a', '/%2e%2E/x', '/a b', '/ü', '/a\\b', '/C|/x', '/..', '/a/.',
  '/{x}^`', '/a/%2e', '/a//b', '/.%2E/', '/c:/x', '/?', '/#'];
const queries = ['', '', '?', '?a=b c', "?'\"<>", '?ü', '?#', '?a?b', '?%zz'];
const frags = ['', '', '#', '#a b`', '#ü', '#<>"', '##'];

const inputs = [...hand];
for (let i = 0; i < 3200; i++) {
  inputs.push(pick(schemes) + pick(seps) + pick(userinfo) + pick(hosts) + pick(ports) + pick(paths) + pick(queries) + pick(frags));
}
const alphabet = 'hts:/\\.@[]%?#0123456789abfx:ü ';
for (let i = 0; i < 400; i++) {
  let s = 'https://';
  const n = 1 + rnd(14);
  for (let k = 0; k < n; k++) s += alphabet[rnd(alphabet.length)];
  inputs.push(s);
}

const seen = new Set();
const cases = [];
for (const input of inputs) {
  if (seen.has(input)) continue;
  seen.add(input);
  let expected = null;
  try {
    const u = new URL(input);
    expected = { href: u.href, hostname: u.hostname, port: u.port, protocol: u.protocol };
  } catch { expected = null; }
  cases.push({ input, expected });
}
const out = path.resolve(__dirname, '../tests/unit/data/url_cases.json');
fs.writeFileSync(out, JSON.stringify({ generator: 'scripts/gen_url_fixture.js', node: process.version, ada: process.versions.ada, cases }, null, 0) + '\n');
console.log(`${cases.length} cases written to ${out}`);
