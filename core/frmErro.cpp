// The error dialog (see frmErro.h).
#include "core/frmErro.h"

#include <memory>

#include "core/modTraducoes.h"
#include "buttoncontrol/PlexelInterface.h"
#include "platform/forms/FormDesign.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Screen.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/WindowPosition.h"

namespace lantrix {
namespace designs {
extern const char frmErro[];
}

namespace {

constexpr std::int16_t kTeclaEsc = 27;
constexpr std::int16_t kCharsetPorOmissao = 1;  // DEFAULT_CHARSET

void definirLegenda(platform::forms::HostedControl& button, const std::string& caption) {
    platform::letProperty(button.object(), plexor::dispid::Caption, caption);
}

}  // namespace

frmErro::frmErro()
    : Form("frmErro"),
      cmdContinuar(*this, "cmdContinuar", std::string(plexor::kPlexelProgId)),
      cmdEncerrar(*this, "cmdEncerrar", std::string(plexor::kPlexelProgId)),
      cmdDetalhe(*this, "cmdDetalhe", std::string(plexor::kPlexelProgId)) {
    platform::forms::registerDesign("frmErro", designs::frmErro);
    cmdContinuar.on(plexor::Click, [this](auto) { cmdContinuar_Click(); });
    cmdEncerrar.on(plexor::Click, [this](auto) { cmdEncerrar_Click(); });
    cmdDetalhe.on(plexor::Click, [this](auto) { cmdDetalhe_Click(); });
}

void frmErro::Form_Load() {
    for (platform::forms::Control* control : allControls()) {
        if (auto* label = dynamic_cast<platform::forms::Label*>(control); label && label->Font())
            label->Font()->setCharset(kCharsetPorOmissao);
    }
    DoEvents();
    TraduzirForm();
}

void frmErro::TraduzirForm() {
    gblnDetalhesVisiveis = false;
    AjustarAltura();
    platform::forms::Screen::setMousePointer(platform::forms::vbDefault);
    setCaption(CarregarLingua(textos::frmErroCaption, gstrLingua));
    LabelErro.setCaption(CarregarLingua(textos::LabelErroCaption, gstrLingua));
    definirLegenda(cmdContinuar, CarregarLingua(textos::cmdContinuarCaption, gstrLingua));
    definirLegenda(cmdEncerrar, CarregarLingua(textos::cmdEncerrarCaption, gstrLingua));
    definirLegenda(cmdDetalhe, CarregarLingua(textos::cmdDetalheCaption, gstrLingua));
    BringWindowToTop(hWnd());
}

void frmErro::AjustarAltura() {
    setOuterHeight(gblnDetalhesVisiveis ? kAlturaComDetalhes : kAlturaSemDetalhes);
    // A frame slimmer or taller than the heights were made for must not show the top of the
    // box while folded, nor cut its bottom while unfolded.
    const float bordaDaCaixa = gblnDetalhesVisiveis ? lblDetalhe.Top() + lblDetalhe.Height() : lblDetalhe.Top();
    const float falta = bordaDaCaixa - ScaleHeight();
    if (gblnDetalhesVisiveis ? falta > 0 : falta < 0) setHeight(Height() + falta);
}

void frmErro::cmdContinuar_Click() { Unload(); }

void frmErro::cmdEncerrar_Click() {
    // The program ends at once: no closing question, no unload handlers, nothing saved.
    platform::forms::End();
}

void frmErro::cmdDetalhe_Click() {
    DoEvents();
    if (!gblnDetalhesVisiveis) {
        gblnDetalhesVisiveis = true;
        AjustarAltura();
        definirLegenda(cmdDetalhe, CarregarLingua(textos::cmdDetalhe2Caption, gstrLingua));
    } else {
        gblnDetalhesVisiveis = false;
        AjustarAltura();
        definirLegenda(cmdDetalhe, CarregarLingua(textos::cmdDetalheCaption, gstrLingua));
    }
    DoEvents();
}

void frmErro::Form_KeyPress(std::int16_t& KeyAscii) {
    try {
        if (KeyAscii == kTeclaEsc) Unload();
    } catch (...) {
        // The key handler reports nothing.
    }
}

frmErro& formularioErro() {
    // Kept for the program's run, as the runtime keeps a form's default instance.
    static frmErro* const form = new frmErro();
    return *form;
}

}  // namespace lantrix
