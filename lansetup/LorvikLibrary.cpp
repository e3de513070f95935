// The shared library Lorvik. Its code lives in lorvik_core and the vendor common layer; this
// file only gives the library a translation unit of its own.
