// Pasting file paths into the chat input attaches the files: each path is
// read through the chat-file command (extension allowlist, size limit), the
// files read are attached, and what is left of the pasted text goes in at
// the caret. A path that cannot be read stays in the text.
import { invoke } from '../host/commands';
import { currentPathPlatform } from '../platform';
import type { ChatAttachment } from './chatRequest';
import { extractLocalPaths, notAbsolutePathError, pastedTextWithout, pathFileName } from './paths';

/** What the input lends to a paste of paths. */
export interface PastedPathsInput {
  /** The pasted text. */
  text: string;
  /** Suppresses the normal paste; called at once when the text holds paths. */
  preventDefault(): void;
  /** The input's reading mark: "chat.pastePathReading" as placeholder, the input disabled. */
  setReading(reading: boolean): void;
  /** Inserts at the caret, replacing the selection. */
  insertText(text: string): void;
  /** The input's attach-content callback. */
  attachFiles(files: ChatAttachment[]): void;
}

const errorText = (e: unknown): string => (e instanceof Error ? e.message : String(e));

/**
 * The input's paste handler. Null when the text holds no path (the paste
 * happens normally); otherwise the normal paste is suppressed and the
 * promise settles once the files are attached and the rest is inserted.
 * Never rejects.
 */
export function readPastedPaths(input: PastedPathsInput): Promise<void> | null {
  const platform = currentPathPlatform();
  const paths = extractLocalPaths(input.text, platform);
  if (paths.length === 0) return null;
  input.preventDefault();
  input.setReading(true);
  return (async () => {
    try {
      const files: ChatAttachment[] = [];
      const read: string[] = [];
      for (const path of paths) {
        try {
          const refusal = notAbsolutePathError(path, platform);
          if (refusal !== null) throw refusal;
          files.push({ name: pathFileName(path), content: await invoke('read_text_file_for_chat', { path }) });
          read.push(path);
        } catch (e) {
          console.warn('[InputBar] paste-path read failed:', path, errorText(e));
        }
      }
      const rest = pastedTextWithout(input.text, read);
      if (rest !== '') input.insertText(rest);
      if (files.length > 0) input.attachFiles(files);
    } catch (e) {
      console.warn('[InputBar] paste-path read failed:', e);
    } finally {
      input.setReading(false);
    }
  })();
}
