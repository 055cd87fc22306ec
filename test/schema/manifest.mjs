// SPDX-FileCopyrightText: 2026 The fn developers
// SPDX-License-Identifier: MIT

// Validates the release's manifest against its JSON Schema (draft 2020-12), the version of
// which the manifest names.
//   node manifest.mjs SCHEMA FILE
import { readFile } from 'node:fs/promises';
import Ajv2020 from 'ajv/dist/2020.js';

const [schemaFile, file] = process.argv.slice(2);
const schema = JSON.parse(await readFile(schemaFile, 'utf8'));
const manifest = JSON.parse(await readFile(file, 'utf8'));
const validate = new Ajv2020({ allErrors: true, strict: true }).compile(schema);
if (!validate(manifest)) {
    console.error(`${file} is not a manifest of version ${manifest.manifest}:`);
    console.error(JSON.stringify(validate.errors, null, 2));
    process.exit(1);
}
console.log(`${file} is a valid manifest, version ${manifest.manifest}`);
