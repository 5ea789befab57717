// The frame's keyboard shortcuts: Ctrl (or the command key) without Alt or
// Shift. N and the digits act only outside text entry; Ctrl+Q is Exit,
// as the File menu shows.

export type ShortcutAction = { kind: 'newConversation' } | { kind: 'exit' } | { kind: 'navigate'; to: string };

export const DIGIT_ROUTES: Readonly<Record<string, string>> = {
  '1': '/chat',
  '2': '/lab',
  '3': '/knowledge',
  '4': '/analytics',
  '5': '/dashboard',
  '6': '/credit-balance',
};

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

const NON_TEXT_INPUTS = new Set(['button', 'checkbox', 'color', 'file', 'image', 'radio', 'range', 'reset', 'submit']);

/** Whether keys typed into this element are text: a text input, a text area or an editable element. */
export function isTextEntry(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target instanceof HTMLTextAreaElement) return true;
  if (target instanceof HTMLInputElement) return !NON_TEXT_INPUTS.has(target.type);
  return target.isContentEditable;
}

/** The action of a key press, or null when it is no shortcut of the frame. */
export function shortcutAction(press: KeyPress, inTextEntry: boolean): ShortcutAction | null {
  if (!(press.ctrlKey || press.metaKey) || press.altKey || press.shiftKey) return null;
  const key = press.key.toLowerCase();
  if (key === 'q') return { kind: 'exit' };
  if (inTextEntry) return null;
  if (key === 'n') return { kind: 'newConversation' };
  const to = DIGIT_ROUTES[key];
  return to ? { kind: 'navigate', to } : null;
}
