// Marks the functions a shared library of ours exports.
//
// Every deliverable library is built with hidden visibility (lantrix_hide_internals), so only
// what carries LANTRIX_EXPORT is seen by the programs that load it. Several libraries can then
// carry their own copies of the same internals in one process without clashing.
#pragma once

#define LANTRIX_EXPORT __attribute__((visibility("default")))
