// The tool as a function: the checksum of a hex-grid game map given as
// bytes, with exactly the native tool's output and return code.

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
 * Runs the tool on `map` as the file MAIN.MAP: no file is looked up or read.
 * `null` stands for no map at all (`Can't find MAIN.MAP file!`).
 */
export function run(map: Uint8Array | null, options?: RunOptions): RunResult;

/** The build that `run` and the command take on this engine. */
export function chosenBuild(): Build;
