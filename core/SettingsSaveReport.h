// Telling the operator that the settings file could not be saved.
//
// A save of what the operator chose goes into one replacement of the settings file
// (SettingsBatch, modINI.h): the closing's splitter position and device and graph lists, the
// search dialog's intervals and SNMP port when it closes. When the file or its folder cannot be
// written (read-only, full disk, file-size limit), that replacement fails and the file stays as it
// was, so what the operator changed is about to be lost: the program must say so before the
// window goes. ReportarGravacaoFalhada reports the failure through the central error reporter
// (the error log where it can be written, and the error dialog) and, when the dialog is shown,
// waits with it as a modal dialog until the operator has closed it; only then does the closing
// go on. A dialog that was already open for an earlier failure makes way for this report.
//
// The report: the operation given, the extra text "Settings not saved in <path>", the error
// number the platform gives such a failure (70 permission denied, 61 disk full, 75 any other
// path or file access error) and the system's reason as the description.
//
// User-interface thread.
#pragma once

#include <string>

namespace lantrix {

class SettingsBatch;

// The runtime error number of a failed file write, by its errno.
int numeroDeErroDeFicheiro(int errnoValue);

void ReportarGravacaoFalhada(const std::string& operation, const SettingsBatch& batch);

}  // namespace lantrix
