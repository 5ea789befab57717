// Reading a non-streamed reply in the OpenAI chat-completion shape.
import { isJsonObject } from '../json';

/**
 * The first choice's message content: undefined when the reply has no
 * choices, "" when the first one carries no text.
 */
export function firstChoiceContent(data: unknown): string | undefined {
  if (!isJsonObject(data) || !Array.isArray(data.choices) || data.choices.length === 0) return undefined;
  const choice: unknown = data.choices[0];
  const message = isJsonObject(choice) && isJsonObject(choice.message) ? choice.message : undefined;
  return typeof message?.content === 'string' ? message.content : '';
}
