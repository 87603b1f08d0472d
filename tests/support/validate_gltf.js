// Validates one .gltf or .glb with the Khronos glTF validator and prints the
// report as JSON. External files resolve inside the asset's folder.
// Usage: node validate_gltf.js VALIDATOR_PREFIX FILE
'use strict';
const path = require('path');
const fs = require('fs');
const validator = require(path.join(process.argv[2], 'node_modules', 'gltf-validator'));
const file = process.argv[3];
const folder = path.dirname(file);
validator
    .validateBytes(new Uint8Array(fs.readFileSync(file)), {
        uri: path.basename(file),
        maxIssues: 100,
        externalResourceFunction: (uri) =>
            new Promise((resolve, reject) => {
                fs.readFile(path.join(folder, decodeURIComponent(uri)), (error, data) =>
                    error ? reject(error.toString()) : resolve(new Uint8Array(data)));
            }),
    })
    .then((report) => process.stdout.write(JSON.stringify(report)))
    .catch((error) => {
        process.stderr.write(String(error));
        process.exit(2);
    });
