// Copying a diagnostics text to the clipboard; a refused write is ignored
// (the text stays on screen to select by hand).
export function copyText(text: string): void {
  void navigator.clipboard?.writeText(text).catch(() => undefined);
}
