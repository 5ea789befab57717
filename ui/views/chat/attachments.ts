// The chat's attachment rules for picked and dropped files: a size limit
// (inclusive), text read from files that look like text, and for any other
// file a placeholder that tells the model only its name.
import type { ChatAttachment } from '../../lib/chat/chatRequest';

/** 10 MiB; a file of exactly this size is taken. */
export const MAX_ATTACHMENT_BYTES = 10_485_760;

export const TEXT_FILE_EXTENSIONS: ReadonlySet<string> = new Set([
  'txt', 'md', 'json', 'csv', 'js', 'ts', 'tsx', 'jsx', 'py', 'rs', 'toml', 'yaml', 'yml', 'xml', 'html', 'css',
  'scss', 'less', 'sql', 'sh', 'bash', 'zsh', 'bat', 'ps1', 'env', 'ini', 'cfg', 'conf', 'log', 'diff', 'patch',
  'c', 'cpp', 'h', 'hpp', 'java', 'kt', 'swift', 'go', 'rb', 'php', 'lua', 'r', 'jl', 'zig', 'asm', 'makefile',
]);

/** The part after the last dot, or the whole name without one, in lower case. */
function extensionOf(name: string): string {
  const dot = name.lastIndexOf('.');
  return (dot < 0 ? name : name.slice(dot + 1)).toLowerCase();
}

export function isTextFile(file: Pick<File, 'name' | 'type'>): boolean {
  return file.type.startsWith('text/') || TEXT_FILE_EXTENSIONS.has(extensionOf(file.name));
}

export function attachmentPlaceholder(name: string, fileAttachedText: string): string {
  return `[${fileAttachedText}: ${name}]`;
}

/**
 * The files in order as attachments: too large ones skipped with a warning,
 * text files read (a failed read gives the placeholder), others the placeholder.
 */
export async function readAttachments(files: readonly File[], fileAttachedText: string): Promise<ChatAttachment[]> {
  const out: ChatAttachment[] = [];
  for (const file of files) {
    if (file.size > MAX_ATTACHMENT_BYTES) {
      console.warn(`[ChatView] Skipping ${file.name}: ${file.size} bytes exceeds 10 MB limit`);
      continue;
    }
    let content = attachmentPlaceholder(file.name, fileAttachedText);
    if (isTextFile(file)) {
      try {
        content = await file.text();
      } catch {
        // Unreadable: the model still learns that a file was attached.
      }
    }
    out.push({ name: file.name, content });
  }
  return out;
}
