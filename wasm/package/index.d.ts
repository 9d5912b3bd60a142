/** The bytes of a velk.in: a string is taken as its UTF-8 bytes. */
export type Input = Uint8Array | ArrayBuffer | ArrayBufferView | string;

/** How a run ended, as velk_solve of velk's C library gives it. */
export interface Outcome {
  /** What velk writes to velk.out: the flow that reached the sink; 0 on a failure. */
  result: number;
  /** 0 when the network was solved; else the failure number, velk's exit status. */
  number: number;
  /** The line velk prints on a failure, "Runtime error 106 at 0000:0008.\r\n"; else "". */
  report: string;
}

/** Solves the network of a velk.in exactly as velk does. */
export function solve(input: Input): Outcome;

/**
 * The account that `velk-explain --json` gives of the same velk.in, parsed: its members
 * (schema_version first) are those velk-explain(1) lists.
 */
export function explain(input: Input): Account;

/** velk-explain's JSON account; schema_version says which members it has. */
export interface Account {
  schema_version: number;
  [member: string]: unknown;
}
