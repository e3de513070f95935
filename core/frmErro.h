// frmErro, the error dialog: tells the operator that an error happened, unfolds the report's
// detail text on request, and offers to go on (Continuar, or Esc) or to end the program at once
// (Encerrar).
//
// The error reporter (ErrorReporter.h) loads it, sets the detail text as the caption of
// lblDetalhe and shows it without a modal loop, owned by the main window; it stays open while
// the program goes on, and only one exists. Its texts come from section "frmErro" of the
// language file. The form lives with the reporter (core/) because every part of the program
// that reports a failure opens it, not only the main window.
//
// The buttons are themed buttons ("Plexor.Plexel", buttoncontrol/), made by their class name.
#pragma once

#include <cstdint>

#include "platform/forms/Form.h"
#include "platform/forms/HostedControl.h"
#include "platform/forms/Image.h"
#include "platform/forms/Label.h"

namespace lantrix {

class frmErro : public platform::forms::Form {
public:
    frmErro();

    // The window's height with the details folded and unfolded, in twips: the whole window's,
    // title bar and frame included (OuterHeight). Folded, the window ends above the detail
    // box; unfolded, it holds the whole box.
    static constexpr float kAlturaSemDetalhes = 2310;
    static constexpr float kAlturaComDetalhes = 4305;

    platform::forms::Image Image1{*this, "Image1"};
    platform::forms::Label LabelErro{*this, "LabelErro"};
    platform::forms::HostedControl cmdContinuar;
    platform::forms::HostedControl cmdEncerrar;
    platform::forms::HostedControl cmdDetalhe;
    platform::forms::Label lblDetalhe{*this, "lblDetalhe"};

    // True while the details are shown.
    bool gblnDetalhesVisiveis = false;

    // Applies the translated texts and folds the details (the window takes its folded height).
    void TraduzirForm();

    void cmdContinuar_Click();
    void cmdEncerrar_Click();
    void cmdDetalhe_Click();

protected:
    void Form_Load() override;
    // Gives the window the height of the details' state: its whole height, the inside kept
    // clear of the detail box while folded and holding all of it while unfolded, whatever frame
    // the desktop draws.
    void AjustarAltura();
    // A frame the desktop reports late: the height of the details' state again, by that frame.
    void desktopFrameKnown() override { AjustarAltura(); }
    void Form_KeyPress(std::int16_t& KeyAscii) override;
};

// The program's error dialog (made on first use, kept for the program's run).
frmErro& formularioErro();

}  // namespace lantrix
