'use strict';
// Preloaded (node --require) to make this engine one without simd128, as an
// older browser is: the package's simd128 module neither validates nor
// compiles. The package is at TELMCKSUM_PACKAGE.
const fs = require('fs');
const path = require('path');

const simd128 = fs.readFileSync(path.join(process.env.TELMCKSUM_PACKAGE, 'telmcksum-simd128.wasm'));
const isSimd128 = (bytes) =>
    Buffer.from(bytes.buffer ?? bytes, bytes.byteOffset ?? 0, bytes.byteLength).equals(simd128);

const validate = WebAssembly.validate;
WebAssembly.validate = (bytes, ...rest) => !isSimd128(bytes) && validate(bytes, ...rest);
WebAssembly.Module = class extends WebAssembly.Module {
    constructor(bytes, ...rest) {
        if (isSimd128(bytes)) throw new WebAssembly.CompileError('simd128 is not supported here');
        super(bytes, ...rest);
    }
};
