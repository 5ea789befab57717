// TEMPORARY, until the chat store is on this branch: the chat store's
// setPendingSeedPrompt holds the prompt for the chat input. This stand-in
// keeps the same name and argument so the swap is one import.
export interface SeedPrompt {
  text: string;
  autoSend: boolean;
}

let pending: SeedPrompt | null = null;

export const chatSeed = {
  setPendingSeedPrompt(prompt: SeedPrompt | null): void {
    pending = prompt;
  },
  pendingSeedPrompt(): SeedPrompt | null {
    return pending;
  },
};
