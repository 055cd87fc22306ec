// SPDX-FileCopyrightText: 2026 The fn developers
// SPDX-License-Identifier: MIT

// Validates a CycloneDX JSON document against the official schema of its specVersion, as the
// CycloneDX library bundles it.
//   node validate.mjs FILE
import { readFile } from 'node:fs/promises';
import { Validation } from '@cyclonedx/cyclonedx-library';

const file = process.argv[2];
const text = await readFile(file, 'utf8');
const version = JSON.parse(text).specVersion;
const errors = await new Validation.JsonStrictValidator(version).validate(text);
if (errors !== null) {
    console.error(`${file} is not valid CycloneDX ${version}:`);
    console.error(JSON.stringify(errors, null, 2));
    process.exit(1);
}
console.log(`${file} is valid CycloneDX ${version}`);
