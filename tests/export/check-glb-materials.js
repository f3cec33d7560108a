// Checks how a binary glTF file of the city marks its materials: every triangle with a see-through
// corner (vertex colour alpha below 1, as the game draws glass) must sit in a primitive whose
// material blends (alphaMode BLEND), every other triangle in one that does not, and the file must
// hold both kinds. Exits with 1 and names the primitive when a check fails.
const fs = require('fs');

function readGlb(file) {
  const bytes = fs.readFileSync(file);
  if (bytes.length < 20 || bytes.readUInt32LE(0) !== 0x46546c67) throw new Error(`${file}: not a binary glTF file`);
  const jsonLength = bytes.readUInt32LE(12);
  const json = JSON.parse(bytes.subarray(20, 20 + jsonLength).toString('utf8'));
  const binStart = 20 + jsonLength + 8;
  return {json, bin: bytes.subarray(binStart, binStart + bytes.readUInt32LE(20 + jsonLength))};
}

// The values of an accessor as an array of numbers (float or unsigned int, tightly packed).
function values(glb, index) {
  const accessor = glb.json.accessors[index];
  const view = glb.json.bufferViews[accessor.bufferView];
  const width = {SCALAR: 1, VEC3: 3, VEC4: 4}[accessor.type];
  const start = (view.byteOffset || 0) + (accessor.byteOffset || 0);
  const out = [];
  for (let i = 0; i < accessor.count * width; i++)
    out.push(accessor.componentType === 5126 ? glb.bin.readFloatLE(start + 4 * i) : glb.bin.readUInt32LE(start + 4 * i));
  return out;
}

function main(file) {
  const glb = readGlb(file);
  let blended = 0, opaque = 0;
  const failures = [];
  glb.json.meshes.forEach((mesh, m) => mesh.primitives.forEach((primitive, p) => {
    const material = glb.json.materials[primitive.material];
    const blends = material.alphaMode === 'BLEND';
    const alpha = primitive.attributes.COLOR_0 === undefined ? null : values(glb, primitive.attributes.COLOR_0);
    const indices = values(glb, primitive.indices);
    for (let t = 0; t < indices.length; t += 3) {
      const seeThrough = alpha !== null && [0, 1, 2].some((k) => alpha[4 * indices[t + k] + 3] < 1);
      if (seeThrough !== blends) {
        failures.push(`mesh ${m} "${mesh.name}" primitive ${p}: a ${seeThrough ? 'see-through' : 'opaque'} ` +
                      `triangle has the material "${material.name}" (alphaMode ${material.alphaMode || 'OPAQUE'})`);
        return;
      }
    }
    if (blends) blended++; else opaque++;
  }));
  console.log(`${file}: ${opaque} opaque primitives, ${blended} blended`);
  if (blended === 0) failures.push('no primitive blends: the city\'s glass is missing or drawn opaque');
  if (opaque === 0) failures.push('no primitive is opaque');
  for (const failure of failures) console.log(`  ${failure}`);
  process.exit(failures.length > 0 ? 1 : 0);
}

try {
  main(process.argv[2]);
} catch (error) {
  console.error(`check failed: ${error.message}`);
  process.exit(1);
}
