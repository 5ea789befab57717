// Preset answers of the save dialog for page tests. The program serves them
// from the file named by OVD_TEST_DIALOG_ANSWERS; this harness build has no
// dialog plug-in, so the answer is given here, at the transport, in the same
// shape ({"save": [answers], "calls": [{cmd, args}]}), and every other call
// goes on to the real host.
import type { Transport } from '../lib/host/channel';

export interface DialogPresets {
  /** The next save answers, in order: a path, or null for a cancel. */
  save: (string | null)[];
  /** The dialog calls made, in order. */
  readonly calls: { cmd: string; args: Record<string, unknown> }[];
}

export function presetDialogTransport(inner: Transport, presets: DialogPresets): Transport {
  return {
    async call(cmd, args) {
      if (cmd !== 'plugin:dialog|save') return inner.call(cmd, args);
      presets.calls.push({ cmd, args });
      if (presets.save.length === 0) throw 'preset dialog answers: no save answer left';
      return JSON.stringify(presets.save.shift());
    },
  };
}
