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

/** A number of the input as velk read it. */
export interface NumberRead {
  ordinal: number;
  reading: string;
  line: number;
  column: number;
  offset: number;
  length: number;
  bytes: number[];
  value: number;
}

/** A pass and the passes that repeat it unchanged; vertices by node number. */
export interface Pass {
  first: number;
  count: number;
  reached_sink: boolean;
  bottleneck: number;
  set_by: number | null;
  route: { node: number; forward: boolean }[];
  entered: number[];
  dead_ends: number[];
  filled: number[];
  flows_after: number[];
}

/**
 * velk-explain's JSON account (velk-explain(1) tells each member). A member that a later
 * schema_version adds is not named here.
 */
export interface Account {
  schema_version: number;
  result: number | null;
  failure: {
    number: number;
    place: number;
    report: string;
    meaning: string;
    at: NumberRead | null;
  } | null;
  textbook_max_flow: number | null;
  numbers_read: number;
  numbers_changed: number;
  network: { N: number; M: number; K: number; sink_node: number; arcs: [number, number][] } | null;
  flags: { code: string; nodes: number[]; count: number; number: NumberRead | null; message: string }[];
  differences: { code: string; nodes: number[]; message: string }[];
  pass_count: number;
  passes: Pass[];
  flows: { node: number; group: string; capacity: number; flow: number }[];
}
