// The preset dialog answers that the harness and the test build give in
// place of real dialogs (OVD_TEST_DIALOG_ANSWERS): a file of answer queues,
// one per dialog kind, that the host consumes front first, appending each
// call it answered to "calls". Node only.
import { readFileSync, writeFileSync } from 'node:fs';

export interface DialogCall {
  cmd: string;
  args: Record<string, unknown>;
}

/** The queues a test sets: a save answer is a path or null (cancelled). */
export interface DialogAnswers {
  save?: (string | null)[];
  open?: (string | string[] | null)[];
  ask?: boolean[];
  confirm?: boolean[];
}

export class DialogPresets {
  /** Starts the file empty: every dialog call fails until answers are set. */
  constructor(readonly file: string) {
    writeFileSync(file, '{}');
  }

  /** The harness's environment for this file. */
  get env(): Record<string, string> {
    return { OVD_TEST_DIALOG_ANSWERS: this.file };
  }

  /** The next answers; the calls made so far are forgotten. */
  answer(answers: DialogAnswers): void {
    writeFileSync(this.file, JSON.stringify(answers));
  }

  /** The calls the host answered since the last `answer`, in order. */
  calls(): DialogCall[] {
    return (JSON.parse(readFileSync(this.file, 'utf8')) as { calls?: DialogCall[] }).calls ?? [];
  }
}
