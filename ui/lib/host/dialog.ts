// Native dialogs (the dialog plug-in). None of them blocks the host's loop.
import { call } from './channel';

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
  multiple?: boolean;
  directory?: boolean;
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export interface MessageDialogOptions {
  title?: string;
  kind?: 'info' | 'warning' | 'error';
  okLabel?: string;
  cancelLabel?: string;
}

/** The chosen path(s), or null when the user cancels. */
export function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return call('plugin:dialog|open', { options });
}

export function save(options: SaveDialogOptions = {}): Promise<string | null> {
  return call('plugin:dialog|save', { options });
}

export function message(text: string, options: MessageDialogOptions = {}): Promise<null> {
  return call('plugin:dialog|message', { message: text, ...options });
}

export function ask(text: string, options: MessageDialogOptions = {}): Promise<boolean> {
  return call('plugin:dialog|ask', { message: text, ...options });
}

export function confirm(text: string, options: MessageDialogOptions = {}): Promise<boolean> {
  return call('plugin:dialog|confirm', { message: text, ...options });
}
