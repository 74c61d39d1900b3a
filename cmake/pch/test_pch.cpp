// Compiles the test programs' precompiled headers once; the programs reuse them.
