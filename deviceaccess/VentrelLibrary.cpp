// The shared library Ventrel. Its code lives in ventrel_core and the vendor common layer; this
// file only gives the library a translation unit of its own.
