// SPDX-FileCopyrightText: 2026 The fn developers
// SPDX-License-Identifier: MIT

// Runs a WASI command module under Node.js's own WASI, as a program of this machine: the
// standard streams and the arguments pass through, the environment does not (fn reads none),
// and the process exits with the module's status.
//
//   node wasi.mjs fn.wasm [ARG]...

// Node.js warns on standard error that WASI is experimental; the module's standard error is
// its own.
process.removeAllListeners('warning');
const { readFile } = await import('node:fs/promises');
const { WASI } = await import('node:wasi');

const [module, ...args] = process.argv.slice(2);
if (module === undefined) {
    process.stderr.write('usage: node wasi.mjs MODULE.wasm [ARG]...\n');
    process.exit(2);
}
const wasi = new WASI({ version: 'preview1', args: [module, ...args], returnOnExit: true });
const code = await WebAssembly.compile(await readFile(module));
const instance = await WebAssembly.instantiate(code, wasi.getImportObject());
process.exitCode = wasi.start(instance);
