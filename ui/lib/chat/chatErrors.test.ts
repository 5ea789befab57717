import { describe, expect, it } from 'vitest';
import {
  describeChatError,
  hasOrvaKeyRejectionMarker,
  parseChatStreamError,
  parseRetryAfterSeconds,
  type ChatErrorTextKey,
} from './chatErrors';

const streamed = (body: unknown): string =>
  JSON.stringify({ status: 429, body: typeof body === 'string' ? body : JSON.stringify(body) });

describe('parseRetryAfterSeconds', () => {
  it.each<[string, unknown, number]>([
    ['nothing', undefined, 60],
    ['an empty text', '', 60],
    ['a header map', { 'retry-after': '30' }, 30],
    ['a header map in title case', { 'Retry-After': '45' }, 45],
    ['a header map in upper case', { 'RETRY-AFTER': '5' }, 5],
    ['a header of 0', { 'retry-after': '0' }, 60],
    ['a header that is not a number', { 'retry-after': 'Wed, 21 Oct 2026 07:28:00 GMT' }, 60],
    ['a header above the maximum', { 'retry-after': '7200' }, 3600],
    ['a header with a fraction', { 'retry-after': '12.9' }, 12],
    ['a map without the header', { 'content-type': 'application/json' }, 60],
    ['a streamed body with retry_after 12.5', streamed({ retry_after: 12.5 }), 13],
    ['a streamed body with retryAfter', streamed({ retryAfter: 8 }), 8],
    ['a streamed body above the maximum', streamed({ retry_after: 7200 }), 3600],
    ['a streamed body with a text delay', streamed({ retry_after: '12' }), 60],
    ['a streamed body that is not JSON', streamed('Too Many Requests'), 60],
    ['a streamed body without a delay', streamed({ error: { message: 'slow down' } }), 60],
    ['an error text with headers', JSON.stringify({ headers: { 'retry-after': '20' }, body: '{"retry_after":5}' }), 20],
    ['an error text whose header is unusable falls to the body', JSON.stringify({ headers: { 'Retry-After': 'soon' }, body: '{"retry_after":5}' }), 5],
    ['a text that is not JSON', 'rate limited', 60],
  ])('%s', (_what, value, expected) => {
    expect(parseRetryAfterSeconds(value)).toBe(expected);
  });
});

describe('describeChatError', () => {
  const t = (key: ChatErrorTextKey) => `<${key}>`;

  it.each<[string, string, boolean, string]>([
    ['routing, in proxy mode, in any case', 'AUTH_ERROR: No Provider API Key for this model', true, '<chat.routingTransientError>'],
    ['routing with "switch to credits"', '{"type":"auth_error","message":"switch to credits"}', true, '<chat.routingTransientError>'],
    ['the same text in direct mode is a missing key', 'AUTH_ERROR: No Provider API Key for this model', false, '<chat.noApiKey>'],
    ['forbidden for the customer type', '{"error":{"code":"forbidden_for_customer_type"}}', true, '<chat.modelNotAllowed>'],
    ['not allowed for credit customers', 'Model X is not allowed for credit customers', false, '<chat.modelNotAllowed>'],
    ['not allowed for api customers', 'not allowed for API customers', false, '<chat.modelNotAllowed>'],
    ['unknown model with "model:"', 'not_found_error: model: claude-9', false, '<chat.modelNotFound>'],
    ['unknown model with the quoted word', '{"type":"not_found_error","param":"model"}', false, '<chat.modelNotFound>'],
    ['not found without a model', 'not_found_error: no such route', false, '<chat.apiError>: not_found_error: no such route'],
    ['authorization', 'Missing Authorization header', false, '<chat.noApiKey>'],
    ['any other text, quoted as received', 'boom', true, '<chat.apiError>: boom'],
  ])('%s', (_what, text, isProxyMode, expected) => {
    expect(describeChatError(text, { isProxyMode, t })).toBe(expected);
  });
});

describe('parseChatStreamError', () => {
  it.each([
    ['the status form', '{"status":402,"body":"{\\"error\\":\\"pay\\"}"}', { status: 402, kind: null, text: '{"error":"pay"}' }],
    ['the status form without a body', '{"status":500}', { status: 500, kind: null, text: '' }],
    ['the stream form', '{"kind":"stream_io","detail":"connection reset"}', { status: 0, kind: 'stream_io', text: 'connection reset' }],
    ['a text status is no status', '{"status":"500","body":"x"}', { status: 0, kind: null, text: '{"status":"500","body":"x"}' }],
    ['not JSON', 'plain failure', { status: 0, kind: null, text: 'plain failure' }],
  ])('%s', (_what, payload, expected) => {
    expect(parseChatStreamError(payload)).toEqual(expected);
  });

  it.each([
    ['{"error":{"code":"invalid_orva_key"}}', true],
    ['Invalid ORVA API key', true],
    ['INVALID_ORVA_KEY', false],
    ['Token expired', false],
  ])('the proxy-key rejection marker in %s: %s', (text, expected) => {
    expect(hasOrvaKeyRejectionMarker(text)).toBe(expected);
  });
});
