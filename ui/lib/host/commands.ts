// The program's 32 host commands, typed: one entry per command with its
// argument record and its result. `invoke` is the one way to call them.
import { call } from './channel';

export interface ApiRequest {
  url: string;
  method: string;
  headers: Record<string, string>;
  body?: string | null;
}

export interface HttpResult {
  status: number;
  body: string;
  headers: Record<string, string>;
}

export interface FileInfo {
  path: string;
  exists: boolean;
  is_dir: boolean;
  is_file: boolean;
  size: number;
  modified: string | null;
  readonly: boolean;
}

export interface DirEntry {
  name: string;
  path: string;
  is_dir: boolean;
  size: number;
  modified: string | null;
}

export interface SearchMatch {
  path: string;
  line: number;
  content: string;
}

export interface Bookmark {
  title: string;
  url: string;
  folder: string;
  browser: string;
}

export interface OidcCallbackResult {
  url: string;
}

type Path = { path: string };
type PathContents = { path: string; contents: string };
type NoArgs = Record<string, never>;

export interface HostCommands {
  read_file_content: { args: Path; result: string };
  read_file_bytes: { args: Path; result: number[] };
  read_text_file_for_chat: { args: Path; result: string };
  write_text_file: { args: PathContents; result: null };
  write_text_file_with_dirs: { args: PathContents; result: null };
  /** `contents`: the bytes, as a list of numbers 0 to 255 (a Uint8Array is sent as that list). */
  write_binary_file: { args: { path: string; contents: readonly number[] | Uint8Array }; result: null };
  fs_read_file: { args: Path; result: string };
  fs_write_file: { args: PathContents; result: null };
  fs_append_file: { args: PathContents; result: null };
  fs_edit_block: { args: { path: string; oldText: string; newText: string }; result: null };
  fs_delete_path: { args: Path; result: null };
  fs_create_directory: { args: Path; result: null };
  fs_move: { args: { src: string; dst: string }; result: null };
  fs_copy: { args: { src: string; dst: string }; result: number };
  fs_get_info: { args: Path; result: FileInfo };
  fs_list_directory: { args: { path: string; recursive?: boolean; maxDepth?: number }; result: DirEntry[] };
  fs_search_files: { args: { root: string; pattern: string; maxResults?: number }; result: string[] };
  fs_search_content: {
    args: { root: string; query: string; maxResults?: number; extensions?: string[] };
    result: SearchMatch[];
  };
  take_screenshot: { args: NoArgs; result: string };
  update_tray_tooltip: { args: { text: string }; result: null };
  store_credential: { args: { key: string; value: string }; result: null };
  get_credential: { args: { key: string }; result: string | null };
  delete_credential: { args: { key: string }; result: null };
  oidc_open_browser: { args: { url: string }; result: null };
  open_external_url: { args: { url: string }; result: null };
  oidc_await_callback: { args: { timeoutSecs: number; expectedState?: string }; result: OidcCallbackResult };
  oidc_cancel_callback: { args: NoArgs; result: null };
  http_request: { args: { req: ApiRequest }; result: HttpResult };
  stream_chat_request: { args: { req: ApiRequest }; result: null };
  abort_chat_stream: { args: NoArgs; result: null };
  fetch_public_url: { args: { url: string }; result: HttpResult };
  read_browser_bookmarks: { args: NoArgs; result: Bookmark[] };
}

export type HostCommandName = keyof HostCommands;

/** The names in the host's table order (checked against the host by a test). */
export const HOST_COMMAND_NAMES: readonly HostCommandName[] = [
  'read_file_content', 'read_file_bytes', 'read_text_file_for_chat', 'write_text_file',
  'write_text_file_with_dirs', 'write_binary_file', 'fs_read_file', 'fs_write_file', 'fs_append_file',
  'fs_edit_block', 'fs_delete_path', 'fs_create_directory', 'fs_move', 'fs_copy', 'fs_get_info',
  'fs_list_directory', 'fs_search_files', 'fs_search_content', 'take_screenshot', 'update_tray_tooltip',
  'store_credential', 'get_credential', 'delete_credential', 'oidc_open_browser', 'open_external_url',
  'oidc_await_callback', 'oidc_cancel_callback', 'http_request', 'stream_chat_request', 'abort_chat_stream',
  'fetch_public_url', 'read_browser_bookmarks',
] as const;

/** Calls a host command. Rejects with the command's one error text (a string). */
export function invoke<K extends HostCommandName>(
  cmd: K,
  ...args: HostCommands[K]['args'] extends NoArgs ? [] : [HostCommands[K]['args']]
): Promise<HostCommands[K]['result']> {
  return call<HostCommands[K]['result']>(cmd, (args[0] ?? {}) as Record<string, unknown>);
}
