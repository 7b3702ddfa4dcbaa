// The tool as a function: the checksum of a hex-grid game map given as
// bytes, with exactly the native tool's output and return code; and the
// companion's report on where and why such a map fails.

/** A build of the tool's module: its row work in simd128 vectors, or the plain loops. */
export type Build = "simd128" | "plain";

/** The builds that the package ships. */
export const BUILDS: readonly Build[];

export interface RunOptions {
    /**
     * The module to run: "auto" (the default) takes simd128 where the engine
     * accepts it, else plain. Every build gives the same bytes.
     */
    build?: Build | "auto";
}

/**
 * What one run gave. More fields may come (a report on the map); code
 * should not rely on there being no others.
 */
export interface RunResult {
    /** Standard output: the banner, then `Checksum:  N` when the map passes; CR LF line ends. */
    stdout: Uint8Array;
    /** Standard error: the tool's message, such as `EOF error!`, or nothing. */
    stderr: Uint8Array;
    /** The tool's return code, 0 to 255: the checksum modulo 256, or 255 for a failure. */
    returnCode: number;
    /**
     * The checksum printed, a signed 32-bit number; null when the map fails
     * (a sum of exactly -1 included, which prints no checksum).
     */
    checksum: number | null;
}

/**
 * The bytes of a map: a Uint8Array (a Buffer, one of another realm), an
 * ArrayBuffer or a SharedArrayBuffer, not detached.
 */
export type MapBytes = Uint8Array | ArrayBuffer | SharedArrayBuffer;

/**
 * Runs the tool on `map` as the file MAIN.MAP: no file is looked up or read.
 * `null` stands for no map at all (`Can't find MAIN.MAP file!`).
 */
export function run(map: MapBytes | null, options?: RunOptions): RunResult;

/** The build that `run` and the command take on this engine. */
export function chosenBuild(): Build;

/**
 * A likely cause of a failure. `kind` stays, for scripts (row_shorter,
 * blank_line, non_ascii, file_ends_early, no_map_file, ...: see
 * telmcksum-explain(1), HINTS); `text` says it for people. `line` and
 * `column` (in bytes, from 1) are where the edit that mends it belongs,
 * which may be another line than the one whose read failed; null where no
 * line of the file is to change (no map found).
 */
export interface Hint {
    kind: string;
    text: string;
    line: number | null;
    column: number | null;
}

/**
 * A hint about a map that does not fail with a message (terrain_upper_case,
 * sum_minus_one, ...), with the line and column of the first character it
 * is about, or null.
 */
export interface Warning extends Hint {
}

/** A character of the hex terrain map and what it adds. */
export interface TerrainCharacter {
    /** The byte, as one code point. */
    character: string;
    /** 0 to 255. */
    code: number;
    count: number;
    weight: number;
    adds: number;
}

/** A block read to its end. */
export interface Block {
    /** "dimensions" is W + H, from the header to the skipped line. */
    block: "dimensions" | "terrain" | "elevation" | "layer";
    /**
     * What the block is, as the text report words it: "hex terrain map, 2
     * rows", "layer 2: absent".
     */
    title: string;
    /**
     * Its lines as the text report words them: "lines 4-5", "line 8" (a layer
     * from its flag line on), or "" where it has none.
     */
    lines: string;
    /** The layer, 1 to 10, or null. */
    layer: number | null;
    /** False for an absent layer. */
    present: boolean;
    /** The line of a layer's flag, or null. */
    flag_line: number | null;
    /** The lines of its rows (of the header to the skipped line for "dimensions"), or null. */
    first_line: number | null;
    last_line: number | null;
    /** The count of its rows, or null for "dimensions". */
    rows: number | null;
    /** What it adds, without wrapping around. */
    adds: number;
    /** The 32-bit sum once it is added. */
    sum_after: number;
    /** Whether the 32-bit sum wraps around in it. */
    wraps: boolean;
    /** That in words, as every face tells it; null where it does not wrap. */
    wraps_words: string | null;
    /** For "terrain": each character that occurs. */
    characters?: TerrainCharacter[];
}

/**
 * Where and why a map fails. Lines and rows count from 1, offsets from 0;
 * a number that does not apply is null.
 */
export interface Failure {
    /** "file" where no map is found: then every place and length is null. */
    block: "file" | "header" | "dimensions" | "skipped" | "terrain" | "elevation" | "flag" | "hexside";
    /** The layer, the row within the block and the block's count of rows H. */
    layer: number | null;
    row: number | null;
    rows: number | null;
    /** The same in words: "row 2 of 3 of the hex terrain map". */
    where: string;
    /**
     * The line, and the byte offset of its first byte (for a dimension or
     * flag line after blank lines, of the byte where the read stopped;
     * where the data end, of their end).
     */
    line: number | null;
    offset: number | null;
    /** For a row: W + 1, and the length of the line as read. */
    expected_length: number | null;
    found_length: number | null;
    /** The two in words, as every face tells them; null for no row. */
    lengths: string | null;
    /**
     * The line as read, up to a NUL, and the same with control bytes as
     * escapes; null where the data end.
     */
    text: string | null;
    shown: string | null;
    /**
     * For a dimension or flag line: the whole line as the file holds it, CRs
     * included, and what the read of its numbers took of it; else null.
     */
    file_line: string | null;
    scanned: string | null;
    /** Whether the line goes on after a NUL. */
    nul: boolean;
    /**
     * For a dimension or flag line: how many numbers the read stored (-1
     * where the data end first).
     */
    numbers: number | null;
    /** The flag read. */
    flag: number | null;
    /** The offset where the data end, where the read came to it. */
    data_end: number | null;
    hints: Hint[];
}

/**
 * Where the reading on goes out of step: every line after `line` is read as
 * another row than it is meant to be, and `text` says why.
 */
export interface Shift {
    line: number;
    text: string;
}

/**
 * A failure found after the first by reading on as if each failure before it
 * were mended.
 */
export interface FurtherFailure extends Failure {
    /** 2, 3, ...: the first failure is number 1. */
    number: number;
    /**
     * The tool's message for this failure, as it would print it were each
     * failure before it mended.
     */
    message: string;
    /**
     * Null, or for an entry that stands for everything after it (a row
     * missing, a flag of 1 without its rows, W and H swapped), where and why
     * the reading goes out of step; nothing after it is told.
     */
    shift: Shift | null;
}

/**
 * The companion's report on one map, as one element of
 * `telmcksum-explain --json`. Text from the map holds one code point for
 * each byte. More fields may come.
 */
/**
 * Where one part of the map lies, as the run read it (not the reading on
 * past a failure). Lines count from 1, offsets from 0.
 */
export interface Place {
    /**
     * "dimensions" is the numbers, from the first character of W to the last
     * of H, a place for each line that holds one; "skipped" may begin on the
     * dimension line; "flag" is a layer's flag line, from its number to its
     * line end, once the flag is accepted.
     */
    part: "header" | "dimensions" | "skipped" | "terrain" | "elevation" | "flag" | "layer";
    /** The layer, 1 to 10, for "flag" and "layer"; null otherwise. */
    layer: number | null;
    /** The lines of its first and last byte. */
    first_line: number;
    last_line: number;
    /** The offset of its first byte, and of the byte after its last. */
    offset: number;
    end: number;
    /**
     * For a block, the rows read, the one that fails among them (more than its
     * lines where a line is longer than a read takes); null otherwise.
     */
    rows: number | null;
}

export interface Report {
    /** "MAIN.MAP": the map is explained as that file in a folder of its own. */
    path: string;
    /** The bytes of `path` in hexadecimal where it is not valid UTF-8, else null. */
    path_bytes: string | null;
    /**
     * The file that holds the map, as the lookup opened it (the letter case
     * it took); "MAIN.MAP" here.
     */
    map_file: string;
    /** Always true here: the map is there. */
    found: boolean;
    /** Whether the tool prints a checksum. */
    passes: boolean;
    /** The tool's message, without its line end, or null. */
    message: string | null;
    /**
     * The verdict as the text report words it after the name, to be shown as
     * it is: "passes, checksum 364, return code 108", "Elevation map error!,
     * return code 255".
     */
    verdict: string;
    /** The checksum the tool prints, or null. */
    checksum: number | null;
    /** The tool's return code. */
    return_code: number;
    /** W and H, where the dimension line gave them. */
    width: number | null;
    height: number | null;
    /** The blocks read to their end, in order. */
    blocks: Block[];
    /** Where each part read lies, in the order read. */
    layout: Place[];
    /** The 32-bit sum of a map that does not fail with a message: the checksum, or -1. */
    sum: number | null;
    /** The same sum without wrapping around. */
    exact_sum: number | null;
    /** Whether the 32-bit sum wraps around. */
    wrapped: boolean;
    /** Where and why the map fails, or null. */
    failure: Failure | null;
    /** The failures after the first, in the order read; empty where none. */
    more_failures: FurtherFailure[];
    /** How many further failures are told at most. */
    more_failures_bound: number;
    /** Whether more failed than the bound: the rest was not read. */
    more_failures_cut: boolean;
    /** The reading on in words, as every face tells it; null where none. */
    more_failures_words: string | null;
    warnings: Warning[];
}

/**
 * The companion's report on `map` as the file MAIN.MAP, for editors: the
 * verdict (the same as `run`'s), the blocks and what each adds, or where
 * and why it fails, with hints.
 */
export function explain(map: MapBytes): Report;

/**
 * The companion's SVG picture of `map`'s hex terrain map: each character a
 * hexagon, a failing row outlined and the failure told above the grid.
 */
export function explainSvg(map: MapBytes): string;

export interface FixOptions {
    /** Make a change that is a guess too (status 3 where the copy passes). */
    guess?: boolean;
}

/** A change that --fix made. */
export interface FixChange {
    /** The line of the map, from 1. */
    line: number;
    what: string;
    /** False for a guess: another reading would pass with another checksum. */
    certain: boolean;
}

/** A guess, made or (without `guess`) not: the map then keeps that mistake. */
export interface FixGuess {
    line: number;
    what: string;
    /** The other reading: "or a character too many stands elsewhere in the row; ...". */
    other: string;
    made: boolean;
}

/** What `fix` gave: telmcksum-explain --fix's JSON, its status and the copy. */
export interface FixResult {
    /**
     * 0: every change certain and the copy passes (or, with nothing to mend,
     * the map passes); 1: the copy (or the map) fails; 3: the copy passes
     * after a guess, or with the reading of one not made (text after the
     * numbers kept).
     */
    status: 0 | 1 | 3;
    changes: FixChange[];
    guesses: FixGuess[];
    /** The report on the map, as `explain` gives it. */
    map: Report;
    /** The report on the copy; null where no copy was written. */
    copy: Report | null;
    /** The copy's bytes; null where there was nothing to mend. */
    bytes: Uint8Array | null;
}

/**
 * The copy of `map` with its mechanical mistakes mended, as
 * `telmcksum-explain --fix` writes it: certain changes only, unless
 * `options.guess`.
 */
export function fix(map: MapBytes, options?: FixOptions): FixResult;
