// The Edit menu's actions. They run on the element that has the keyboard
// focus (the menu keeps the focus where it was), through the clipboard
// where the web view allows it and the document's editing commands where
// it does not.

type ValueElement = HTMLInputElement | HTMLTextAreaElement;

function focusedElement(): Element | null {
  return document.activeElement;
}

function isValueElement(el: Element | null): el is ValueElement {
  return el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement;
}

/** The selected text: of the focused field, else of the document. */
function selectedText(): string {
  const el = focusedElement();
  if (isValueElement(el) && el.selectionStart !== null && el.selectionEnd !== null) {
    return el.value.slice(el.selectionStart, el.selectionEnd);
  }
  return window.getSelection()?.toString() ?? '';
}

function clipboard(): Clipboard | null {
  return typeof navigator !== 'undefined' && navigator.clipboard ? navigator.clipboard : null;
}

function command(name: string): void {
  document.execCommand(name);
}

export function undo(): void {
  command('undo');
}

export function redo(): void {
  command('redo');
}

/** Copies the selection to the clipboard, then lets the document cut it. */
export async function cut(): Promise<void> {
  const text = selectedText();
  const board = clipboard();
  if (text && board) {
    try {
      await board.writeText(text);
    } catch (e) {
      console.warn('[MenuBar] clipboard cut failed:', e);
    }
  }
  command('cut');
}

/** Copies the selection to the clipboard; the document's copy without a selection, a clipboard, or on failure. */
export async function copy(): Promise<void> {
  const text = selectedText();
  const board = clipboard();
  if (!text || !board) {
    command('copy');
    return;
  }
  try {
    await board.writeText(text);
  } catch (e) {
    console.warn('[MenuBar] clipboard copy failed, falling back:', e);
    command('copy');
  }
}

/**
 * Puts `text` in place of the field's selection with the caret after it and
 * sends a bubbling input event. The value is written through the element
 * type's own setter: React watches the field's value through the element
 * itself, so it sees this write as the user's and calls the field's onChange.
 */
export function insertIntoField(el: ValueElement, text: string): void {
  const start = el.selectionStart ?? el.value.length;
  const end = el.selectionEnd ?? start;
  const next = el.value.slice(0, start) + text + el.value.slice(end);
  const prototype = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(prototype, 'value')?.set?.call(el, next);
  const caret = start + text.length;
  el.setSelectionRange(caret, caret);
  el.dispatchEvent(new Event('input', { bubbles: true }));
}

/** The clipboard's text into the focused field; else, or on failure, the document's paste. */
export async function paste(): Promise<void> {
  const el = focusedElement();
  const board = clipboard();
  if (!isValueElement(el) || !board) {
    command('paste');
    return;
  }
  try {
    insertIntoField(el, await board.readText());
  } catch (e) {
    console.warn('[MenuBar] clipboard paste failed, falling back:', e);
    command('paste');
  }
}

/** Selects the focused field's content when it can select, else the whole document. */
export function selectAll(): void {
  const el = focusedElement();
  if (isValueElement(el)) el.select();
  else command('selectAll');
}
