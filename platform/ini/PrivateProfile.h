// The platform's profile functions: reading and writing keys of INI files.
//
// Texts are in the "ANSI" code page (Windows-1252): callers convert with platform/text/CodePage.h.
// Sections and keys are found as IniDocument describes. Each call reads the file afresh; each
// write replaces the whole file atomically (platform/runtime/AtomicFile.h), so a failure or a
// crash leaves the previous file as it was.
//
// GetPrivateProfileStringA(section, key, default, buffer, size, file):
// - copies the key's value (trimmed; a value in matching single or double quotes loses them)
//   into the buffer, NUL-terminated, and returns its length;
// - a missing file, section or key gives the default with its trailing blanks removed (a null
//   default is empty); a key that is present with an empty value gives an empty text;
// - a null key lists the section's key names, a null section all section names, each ended by
//   NUL with one more NUL after the last;
// - a text longer than the buffer is cut: to size - 1 characters (returning size - 1), or for a
//   list to size - 2 characters ended by two NULs (returning size - 2).
// GetPrivateProfileIntA(section, key, default, file):
// - the key's value read as a whole number: leading blanks, an optional sign, then decimal digits
//   up to the first other character ("12 MiB" gives 12; a value without digits 0);
// - the default for a missing file, section or key; a negative value gives 0, one beyond the
//   range of UINT its largest value.
// WritePrivateProfileStringA(section, key, value, file):
// - sets the key, adding the section and the key at need and creating the file when missing;
// - a null value deletes the key, a null key deletes the whole section;
// - CR and LF in a section, key or value are written as blanks, so a text can never add keys or
//   sections;
// - returns FALSE when the file could not be read or written (errno tells why); the file is then
//   unchanged. A file marked read-only (no write bit, for root too, or one this user may not
//   write) is never replaced: a write that would change it fails with EACCES.
#pragma once

#include "platform/base/WinTypes.h"

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* buffer,
                               DWORD size, const char* fileName);

UINT GetPrivateProfileIntA(const char* section, const char* key, int defaultValue, const char* fileName);

BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* fileName);
