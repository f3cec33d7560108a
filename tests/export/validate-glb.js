// Validates binary glTF files with the Khronos validator; exits with 1 when any has an error.
const fs = require('fs');
const validator = require('gltf-validator');

async function main(files) {
  let failed = false;
  for (const file of files) {
    const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)), {maxIssues: 50});
    const issues = report.issues;
    console.log(`${file}: ${issues.numErrors} errors, ${issues.numWarnings} warnings, ${issues.numInfos} infos`);
    for (const m of issues.messages) console.log(`  ${m.severity === 0 ? 'error' : 'note'} ${m.code} ${m.pointer || ''}: ${m.message}`);
    failed = failed || issues.numErrors > 0;
  }
  if (files.length === 0) {
    console.error('no file to validate');
    failed = true;
  }
  process.exit(failed ? 1 : 0);
}
main(process.argv.slice(2)).catch((error) => { console.error(`validation failed: ${error}`); process.exit(1); });
