// A scripted stand-in for the shell bridge: answers per command, records every call, and lets a
// test deliver events to the listeners.
import { setBridge, type Bridge, type EventHandler } from "../bridge";

type Answer = (args: Record<string, unknown>) => unknown;

export interface FakeBridge extends Bridge {
  calls: { command: string; args: Record<string, unknown> }[];
  answer(command: string, answer: Answer): void;
  emit(event: string, payload: unknown): void;
  listenerCount(event: string): number;
}

// An answer that rejects with the command's error text, as the shell does.
export const rejectWith = (text: string): Answer => () => Promise.reject(text);

export function installFakeBridge(): FakeBridge {
  const answers = new Map<string, Answer>();
  const listeners = new Map<string, Set<EventHandler>>();
  const fake: FakeBridge = {
    calls: [],
    answer: (command, answer) => void answers.set(command, answer),
    async invoke(command, args = {}) {
      fake.calls.push({ command, args });
      const answer = answers.get(command);
      if (!answer) throw `Command ${command} not found`;
      return await answer(args);
    },
    async listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      listeners.set(event, set);
      set.add(handler);
      return () => void set.delete(handler);
    },
    emit: (event, payload) => listeners.get(event)?.forEach((handler) => handler({ event, payload })),
    listenerCount: (event) => listeners.get(event)?.size ?? 0,
  };
  setBridge(fake);
  return fake;
}

// A promise whose settling the test controls.
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
