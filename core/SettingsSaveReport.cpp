// The report of a settings save that failed (see SettingsSaveReport.h).
#include "core/SettingsSaveReport.h"

#include <cerrno>
#include <cstring>

#include "core/ErrorReport.h"
#include "core/FormEstaActivo.h"
#include "core/frmErro.h"
#include "core/modINI.h"
#include "platform/forms/Forms.h"
#include "platform/runtime/VbError.h"

namespace lantrix {
namespace {

constexpr int kPermissaoNegada = 70;
constexpr int kDiscoCheio = 61;

}  // namespace

int numeroDeErroDeFicheiro(int errnoValue) {
    switch (errnoValue) {
        case EACCES:
        case EPERM:
        case EROFS:
            return kPermissaoNegada;
        case ENOSPC:
        case EFBIG:
        case EDQUOT:
            return kDiscoCheio;
        default:
            return platform::vberr::PathFileAccessError;
    }
}

void ReportarGravacaoFalhada(const std::string& operation, const SettingsBatch& batch) {
    const int error = batch.error() != 0 ? batch.error() : EIO;
    // This report must be seen: an open dialog of an earlier failure would keep its own text.
    if (FormEstaActivo("frmErro")) formularioErro().Unload();
    try {
        platform::raiseError(numeroDeErroDeFicheiro(error), "Lantrix", std::strerror(error));
    } catch (...) {
        ReportarErro(operation, "Settings not saved in " + batch.path());
    }
    // The closing goes on only once the operator has closed the dialog.
    if (!FormEstaActivo("frmErro")) return;
    frmErro& dialog = formularioErro();
    if (!dialog.Visible()) return;
    try {
        dialog.Hide();
        dialog.Show(platform::forms::vbModal, platform::forms::Forms::find("frmMain"));
    } catch (...) {
    }
}

}  // namespace lantrix
