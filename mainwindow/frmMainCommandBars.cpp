// The main window's command bars: the toolbar cmdBar(0) and the status bar cmdBar(1), their
// buttons built from a small key tree, the toolbar's icon from the icon library "Resources.dll",
// and what a click on a button does (see frmMain.h).
//
// A key is a path of parts joined by ":" whose first part names the bar that shows the button.
// The buttons go into the button set that every command bar shares; createCommandBarsFromKeys
// then makes one bar per key that has children and puts the direct children on it, so the bar
// "TOOLBAR" shows "TOOLBAR:SEP0", "TOOLBAR:Conf", "TOOLBAR:SEP1" and the bar "STATUS" shows
// "STATUS:Sair", "STATUS:SEP1"; a key with three parts would make a sub-bar of its parent button.
#include <memory>

#include "core/ErrorReport.h"
#include "core/cLibrary.h"
#include "core/modINI.h"
#include "core/modTraducoes.h"
#include "mainwindow/frmMain.h"
#include "platform/forms/Forms.h"
#include "platform/runtime/App.h"
#include "platform/runtime/VbError.h"
#include "platform/win/MessageLoop.h"

namespace lantrix {

std::unique_ptr<cImageList> gImageList;

namespace {

namespace cmdbar = platform::cmdbar;
using platform::Ref;
using platform::Variant;

constexpr std::int32_t kIconeConfiguracao = 1001;
constexpr std::int32_t kTamanhoIcones = 24;

Ref<platform::IDispatch> objecto(const Variant& value) {
    Ref<platform::IDispatch> object = value.toDispatch();
    if (!object) platform::raiseError(platform::vberr::ObjectVariableNotSet);
    return object;
}

Ref<platform::IDispatch> adicionarBotao(platform::IDispatch& botoes, const std::string& key, std::int32_t icon,
                                        Variant caption, std::int32_t style, const std::string& description) {
    return objecto(platform::callMethod(
        botoes, cmdbar::Add, {key, icon, std::move(caption), style, description, std::int32_t{0}, std::int32_t{2}}));
}

// The two display switches of a normal button, right after it was added.
void ligarBotao(platform::IDispatch& botao) {
    platform::letProperty(botao, cmdbar::Visible, true);
    platform::letProperty(botao, cmdbar::Enabled, true);
}

}  // namespace

// ---- Images -----------------------------------------------------------------------------------

void frmMain::createImages() {
    try {
        cLibrary biblioteca;
        // The icon library ships with the program: beside it, wherever the settings live.
        biblioteca.setFilename(platform::App::LibraryPath() + "/Resources.dll");
        gImageList = std::make_unique<cImageList>();
        gImageList->setColourDepth(gImageList->SystemColourDepth());
        gImageList->setIconSizeX(kTamanhoIcones);
        gImageList->setIconSizeY(kTamanhoIcones);
        gImageList->Create();
        LoadIcons(*gImageList, biblioteca);
        // The library is freed here; the icon stays in the list.
    } catch (...) {
        ReportarErro("frmMain.createImages", "");
    }
}

void frmMain::LoadIcons(cImageList& lista, const cLibrary& biblioteca) {
    try {
        // An icon library without the icon adds nothing and reports nothing.
        lista.AddFromResourceID(kIconeConfiguracao, biblioteca.hModule(), cImageList::kIcon, Variant("CONFIG"), false,
                                cImageList::kNoColour);
    } catch (...) {
        ReportarErro("frmMain.LoadIcons", "");
    }
}

std::int32_t frmMain::IconFromIndex(const std::string& key) {
    try {
        if (!gImageList) return -1;
        return gImageList->ItemIndex(Variant(key)) - 1;
    } catch (...) {
        return -1;
    }
}

// ---- Buttons and bars ---------------------------------------------------------------------------

void frmMain::createButtons() {
    try {
        platform::IDispatch& barra = cmdBar(0).object();
        platform::letProperty(barra, cmdbar::Redraw, false);
        // Without an image list (the icon library could not be loaded) no button is added.
        if (!gImageList) platform::raiseError(platform::vberr::ObjectVariableNotSet);
        platform::letProperty(barra, cmdbar::Icons, platform::imageListNumber(gImageList->hIml()));
        platform::letProperty(barra, cmdbar::HotIcons, platform::imageListNumber(gImageList->hIml()));

        Ref<platform::IDispatch> botoes = objecto(platform::getProperty(barra, cmdbar::Buttons));
        adicionarBotao(*botoes, "TOOLBAR:SEP0", -1, std::string(), platform::kCommandBarSeparator, "");
        ligarBotao(*adicionarBotao(*botoes, "TOOLBAR:Conf", IconFromIndex("CONFIG"), Variant::missing(),
                                   platform::kCommandBarButton, CarregarLingua(textos::BarConf, gstrLingua)));
        adicionarBotao(*botoes, "TOOLBAR:SEP1", -1, std::string(), platform::kCommandBarSeparator, "");
        ligarBotao(*adicionarBotao(*botoes, "STATUS:Sair", -1, CarregarLingua(textos::BarClose, gstrLingua),
                                   platform::kCommandBarButton, ""));
        adicionarBotao(*botoes, "STATUS:SEP1", -1, std::string(), platform::kCommandBarSeparator, "");
    } catch (...) {
        // Leaves silently; the toolbar draws again below in every case.
    }
    try {
        platform::letProperty(cmdBar(0).object(), cmdbar::Redraw, true);
    } catch (...) {
    }
}

void frmMain::createCommandBars() {
    try {
        createCommandBarsFromKeys(cmdBar(0), "TOOLBAR", {});
        createCommandBarsFromKeys(cmdBar(1), "STATUS", {});
    } catch (...) {
        ReportarErro("frmMain.createCommandBars", "");
    }
}

void frmMain::createCommandBarsFromKeys(platform::CommandBar& barra, const std::string& chave,
                                        const Ref<platform::IDispatch>& botaoPai) {
    try {
        const std::optional<std::vector<std::string>> partes = parseKey(chave);
        if (!partes) return;
        Ref<platform::IDispatch> novaBarra;
        Ref<platform::IDispatch> botoes = objecto(platform::getProperty(barra.object(), cmdbar::Buttons));
        const std::int32_t quantos = platform::getProperty(*botoes, cmdbar::Count).toLong();
        const std::string prefixo = chave + ":";
        for (std::int32_t i = 1; i <= quantos; ++i) {
            Ref<platform::IDispatch> botao = objecto(platform::getProperty(*botoes, cmdbar::Item, {i}));
            const std::string chaveDoBotao = platform::getProperty(*botao, cmdbar::Key).toString();
            if (chaveDoBotao.rfind(prefixo, 0) != 0) continue;
            const std::optional<std::vector<std::string>> partesDoBotao = parseKey(chaveDoBotao);
            if (!partesDoBotao) return;
            if (partesDoBotao->size() != partes->size() + 1) continue;  // not a direct child
            if (!novaBarra) {
                Ref<platform::IDispatch> barras = objecto(platform::getProperty(barra.object(), cmdbar::Bars));
                novaBarra = objecto(platform::callMethod(*barras, cmdbar::Add, {chave, chave}));
                if (botaoPai) platform::setProperty(*botaoPai, cmdbar::SubBar, Variant(novaBarra));
            }
            Ref<platform::IDispatch> lista = objecto(platform::getProperty(*novaBarra, cmdbar::BarButtons));
            platform::callMethod(*lista, cmdbar::Add, {Variant(botao)});
            createCommandBarsFromKeys(barra, chaveDoBotao, botao);
        }
    } catch (...) {
        // Leaves silently.
    }
}

std::optional<std::vector<std::string>> frmMain::parseKey(const std::string& chave) {
    try {
        std::vector<std::string> partes;
        std::size_t inicio = 0;
        for (;;) {
            const std::size_t fim = chave.find(':', inicio);
            partes.push_back(chave.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio));
            if (fim == std::string::npos) break;
            inicio = fim + 1;
        }
        return partes;
    } catch (...) {
        ReportarErro("frmMain.parseKey", "");
        return std::nullopt;
    }
}

void frmMain::terminarBarrasDeComandos() {
    // Each step on its own: without the icon library there is no image list and no bar to show,
    // and the window still opens, with both bars empty.
    platform::IDispatch& barraFerramentas = cmdBar(0).object();
    const auto passo = [](const std::function<void()>& step) {
        try {
            step();
        } catch (...) {
        }
    };
    passo([&] { platform::letProperty(barraFerramentas, cmdbar::ShowToolTips, std::int32_t{1}); });
    passo([&] {
        platform::letProperty(barraFerramentas, cmdbar::Icons, platform::imageListNumber(gImageList ? gImageList->hIml() : nullptr));
    });
    passo([&] { platform::letProperty(barraFerramentas, cmdbar::Flat, std::int32_t{1}); });
    passo([&] {
        Ref<platform::IDispatch> barras = objecto(platform::getProperty(barraFerramentas, cmdbar::Bars));
        platform::setProperty(barraFerramentas, cmdbar::ShownBar,
                              platform::getProperty(*barras, cmdbar::Item, {std::string("TOOLBAR")}));
    });
    passo([&] {
        Ref<platform::IDispatch> barras = objecto(platform::getProperty(barraFerramentas, cmdbar::Bars));
        platform::setProperty(cmdBar(1).object(), cmdbar::ShownBar,
                              platform::getProperty(*barras, cmdbar::Item, {std::string("STATUS")}));
    });
    passo([&] { platform::letProperty(barraFerramentas, cmdbar::Redraw, true); });
    passo([&] { platform::letProperty(cmdBar(1).object(), cmdbar::Redraw, true); });
}

// ---- Clicks -------------------------------------------------------------------------------------

void frmMain::cmdBar_ButtonClick(std::int16_t, Ref<platform::IDispatch>& Control) {
    try {
        const std::string chave = platform::getProperty(*Control, cmdbar::Key).toString();
        if (chave == "TOOLBAR:Conf") {
            mostrarPesquisaDeDispositivos();
        } else if (chave == "STATUS:Sair") {
            DoEvents();
            Unload();
        }
    } catch (...) {
        // Leaves silently.
    }
}

namespace {
frmMain::EntradaPesquisa& entradaPesquisa() {
    static frmMain::EntradaPesquisa entrada;
    return entrada;
}
}  // namespace

void frmMain::setSearchDialogEntry(EntradaPesquisa entrada) { entradaPesquisa() = std::move(entrada); }

void frmMain::mostrarPesquisaDeDispositivos() {
    if (entradaPesquisa()) {
        entradaPesquisa()(*this);
        return;
    }
    // A program without the dialog's entry shows a loaded dialog of that name, if any.
    if (platform::forms::Form* pesquisa = platform::forms::Forms::find("frmPesquisaDispositivos"))
        pesquisa->Show(platform::forms::vbModeless, this);
}

}  // namespace lantrix
