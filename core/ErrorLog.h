// The error log "Errors.log" in the program's folder: one entry per error report.
//
// ReportarErro (core/ErrorReporter.h) writes each entry through GravarLogDeErro. An entry is
// untranslated, in the ANSI code page, every line ended by CR LF:
//
//     ERROR   (<date> <time>)
//             Lantrix: <extra text>
//             Font: <operation>
//             Number: <error number>
//             Description: <error description>
//     <empty line>
//
// The file is created when missing and only ever appended to; it is never truncated or rotated.
// An entry is written in one open, append, close step, so two reports never mix their lines, and
// whole or not at all: a write that fails (a full disk) leaves the file as it was, and no file
// where there was none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lantrix {

// The kind of entry the error reporter writes.
constexpr std::int16_t kEntradaDeErro = 2;

// "<program's folder>/Errors.log".
std::string errorLogPath();

// The bytes of one entry (before the conversion to the ANSI code page): the header with
// `dateTime`, then the four lines, each already carrying its label ("Font: frmMain.Load").
std::string errorLogEntry(std::string_view dateTime, std::string_view extraLine, std::string_view operationLine,
                          std::string_view numberLine, std::string_view descriptionLine);

// Appends one entry to the error log. `kind` is the reporter's kEntradaDeErro. A failure is
// ignored (the report goes on without its entry); the result says whether the whole entry was
// written, for the tests.
bool SaveSettingError(std::int16_t kind, std::string_view dateTime, std::string_view extraLine,
                      std::string_view operationLine, std::string_view numberLine, std::string_view descriptionLine);

// SaveSettingError between two turns of the message loop, as the reporter calls it.
void GravarLogDeErro(std::int16_t kind, std::string_view dateTime, std::string_view extraLine,
                     std::string_view operationLine, std::string_view numberLine, std::string_view descriptionLine);

}  // namespace lantrix
