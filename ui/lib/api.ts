// The page's gateway to HTTP services: the host's `http_request` with the
// web view's fetch as a second way out, and reading reply bodies as JSON or
// an error object. Logs with the tag "[api]". (The chat client built on it,
// which reads the catalogue, is ./chatClient: the catalogue client fetches
// through this module.)
import { invoke, type HttpResult } from './host/commands';

export interface HttpRequestOptions {
  /** "GET" when absent. */
  method?: string;
  headers?: Record<string, string>;
  /** An absent, null or empty body is sent as none. */
  body?: string | null;
}

/**
 * One request through the host's `http_request`; when that call fails for
 * any reason (an address the host refuses, the transport, no channel) the
 * same request once through the web view's fetch, which the content
 * security policy confines to OrvaCo's origins. The host's error text is
 * dropped; rejects only with the fetch's own failure.
 */
export async function httpRequest(url: string, options: HttpRequestOptions = {}): Promise<HttpResult> {
  const method = options.method ?? 'GET';
  const headers = options.headers ?? {};
  const body = options.body ? options.body : null;
  try {
    return await invoke('http_request', { req: { url, method, headers, body } });
  } catch {
    return fetchInstead(url, method, headers, body);
  }
}

async function fetchInstead(
  url: string,
  method: string,
  headers: Record<string, string>,
  body: string | null,
): Promise<HttpResult> {
  const response = await fetch(url, { method, headers, body: body ?? undefined });
  const text = await response.text();
  const replyHeaders: Record<string, string> = {};
  // The web view gives lower-case names and joins repeated headers itself.
  response.headers.forEach((value, name) => {
    replyHeaders[name] = value;
  });
  return { status: response.status, body: text, headers: replyHeaders };
}

export interface ErrorReply {
  error: { message: string };
}

const TAG = /<[^>]*>/g;

/**
 * The body parsed as JSON; otherwise {error: {message}}: for a status of 400
 * or more "HTTP <status>: " and up to 200 characters of the body's text
 * without tags ("Server error" when none is left), below that
 * "Unexpected response (not JSON): " and the body's first 100 characters.
 */
export function parseJsonOrError(text: string, status: number): unknown {
  try {
    return JSON.parse(text) as unknown;
  } catch {
    if (status >= 400) {
      const plain = text.replace(TAG, '').trim().slice(0, 200).trim();
      return { error: { message: `HTTP ${status}: ${plain || 'Server error'}` } } satisfies ErrorReply;
    }
    return { error: { message: `Unexpected response (not JSON): ${text.slice(0, 100)}` } } satisfies ErrorReply;
  }
}
