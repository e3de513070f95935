// The device search dialog's grid of devices, the selection of the monitored devices and the
// details frame (see frmPesquisaDispositivos.h).
//
// Columns: 1 "SELECT" (the tick: "SIM" selected, "NAO" not selected, "INA" a selected local
// device the last search did not find), 2 "REMOTO" ("R" for a device added by URL), 3 "IP",
// 4 "MAC" (the key by which a row belongs to its device), 5 "TIPO" (the model name),
// 6 "DESCRICAO" (the device's name). At most three devices are ticked.
#include "buttoncontrol/PlexelInterface.h"
#include "core/DeviceModel.h"
#include "core/ErrorReport.h"
#include "core/modHalcyrs.h"
#include "core/modOstrel.h"
#include "lansetup/UdpsInterface.h"
#include "mainwindow/GraphFeed.h"
#include "mainwindow/frmMain.h"
#include "platform/controls/Grid.h"
#include "platform/controls/ImageListControl.h"
#include "platform/forms/MsgBox.h"
#include "platform/runtime/App.h"
#include "search/frmPesquisaDispositivos.h"
#include "unicodecontrols/BVtext.h"

namespace lantrix {
namespace {

namespace forms = platform::forms;
namespace gridid = platform::gridid;
using platform::Variant;

// The rows and gDevices are two views of the same devices, joined by the text of the MAC column.
// TratarListaDispositivosExistente adds rows from gDevices, and clicks go the other way: the
// handlers read the MAC of the row, look up its entry and change or show that entry. The column
// numbers start at 1 and must follow the order in which ConfigurarGrelha adds the columns.
constexpr std::int32_t kColSelect = 1;
constexpr std::int32_t kColRemoto = 2;
constexpr std::int32_t kColIP = 3;
constexpr std::int32_t kColMac = 4;
constexpr std::int32_t kColTipo = 5;
constexpr std::int32_t kColDescricao = 6;
constexpr std::int32_t kFormatoSelect = 0x40020;  // one line, word ellipsis
constexpr std::int32_t kFormatoCentrado = 0x25;   // centred both ways, one line
constexpr std::int32_t kFundoInactivo = 0xC8D2F8;  // RGB(248, 210, 200)
constexpr std::int32_t kIconeInactivo = 2;       // the third image, which has no key
// Counted over the Activo flags in gDevices, not over the ticks on the grid, so a selected device
// shown as "INA" uses up one of the three places.
constexpr std::size_t kMaximoSeleccionados = 3;
// OLE_COLOR keeps red in the lowest byte, so 0x0000FF is pure red.
constexpr OLE_COLOR kVermelho = 0x0000FF;
constexpr const char* kSoTres = "( You can only select 3 devices )";
constexpr const char* kPesquisaFalhou =
    "( UDP search failed to this device, check if it's connected or try again the UDP search )";

std::string texto(platform::IDispatch& grid, std::int32_t row, std::int32_t col) {
    return platform::getProperty(grid, gridid::CellText, {row, col}).toString();
}

// Sets an indexed property of the grid, such as the text, icon or colour of one cell. The new
// value must come last, after the row and column that index it.
void escrever(platform::IDispatch& grid, DISPID id, std::int32_t row, std::int32_t col, Variant value) {
    Variant args[] = {Variant(row), Variant(col), std::move(value)};
    platform::invoke(grid, id, DISPATCH_PROPERTYPUT, args);
}

// Switched off before a group of grid changes and on again after it, so that the grid is not
// painted at each step.
void redesenhar(platform::IDispatch& grid, bool ligado) { platform::letProperty(grid, gridid::Redraw, ligado); }

// The first entry of the device list with this MAC, 0 when none.
std::size_t entradaDoMac(const std::string& mac) { return static_cast<std::size_t>(VerificarSeJaExisteNaLista(mac)); }

// Marks an entry as free by emptying its MAC, which the loops here take as "no device". The entry
// stays in gDevices, so the indexes of the others do not move. Flags such as Activo and Aut are
// not touched, and anything that needs the MAC, such as clearing the graphs, must run before this.
void libertarEntrada(tDispositivo& d) {
    d.MAC.clear();
    d.IP.clear();
    d.Sensores.clear();
    d.Entradas.clear();
    d.Saidas.clear();
}

void definirBloqueio(forms::HostedControl& box, bool locked) {
    platform::letProperty(box.object(), tessary::textid::Locked, locked);
}

void definirTexto(forms::HostedControl& box, const std::string& text) {
    platform::letProperty(box.object(), tessary::textid::Text, Variant(text));
}

}  // namespace

// ---- Set-up and rows ----------------------------------------------------------------------------

std::int32_t frmPesquisaDispositivos::iconeDaChave(const std::string& chave) {
    // The image list counts from 1 and the grid's icons from 0: the first image gives 1 - 1 = 0,
    // and a key that is not found gives 0 - 1 = -1.
    return platform::getProperty(ilsIcons.object(), platform::imlid::IndexOfKey, {Variant(chave)}).toLong() - 1;
}

// Prepares the grid for its rows. It can run again, because columns are added only while the grid
// has none.
void frmPesquisaDispositivos::ConfigurarGrelha() {
    platform::IDispatch& grid = grdDispositivos.object();
    redesenhar(grid, false);
    // The grid gets only the handle of the image list; the CellIcon numbers written later are
    // positions in that list.
    platform::letProperty(grid, gridid::ImageList,
                          platform::getProperty(ilsIcons.object(), platform::imlid::hImageList).toLong());
    platform::callMethod(grid, gridid::Clear);
    if (platform::getProperty(grid, gridid::ColCount).toLong() == 0) {
        platform::callMethod(grid, gridid::AddColumn, {Variant("SELECT"), Variant(std::int32_t{20}), Variant("")});
        for (const char* key : {"REMOTO", "IP", "MAC", "TIPO"}) platform::callMethod(grid, gridid::AddColumn, {Variant(key)});
        platform::callMethod(grid, gridid::AddColumn, {Variant("DESCRICAO"), Variant(std::int32_t{-1}), Variant("Descricao")});
        // Widths for columns 2 to 5 only, since SELECT and DESCRICAO get theirs when they are
        // added. The index is shifted by kColRemoto: column 2 takes widths[0] = 20 and column 5
        // takes widths[3] = 90.
        const std::int32_t widths[] = {20, 94, 100, 90};
        for (std::int32_t col = kColRemoto; col <= kColTipo; ++col) {
            Variant args[] = {Variant(col), Variant(widths[col - kColRemoto])};
            platform::invoke(grid, gridid::ColWidth, DISPATCH_PROPERTYPUT, args);
        }
    }
    redesenhar(grid, true);
}

// Appends one row for the entry gDevices[lngIndice], which must be a valid index. The texts come
// from the parameters, but whether the row is inactive is decided by the entry's own Aut and
// Remoto flags. A failure is reported here and does not reach the caller.
void frmPesquisaDispositivos::AdicionarNovoDispositivoNaLista(const std::string& strIP, const std::string& strMac,
                                                              std::int16_t intTipo, const std::string& strNome,
                                                              bool blnLocal, bool blnSeleccionado,
                                                              std::int32_t lngIndice) {
    try {
        platform::IDispatch& grid = grdDispositivos.object();
        const std::int32_t row = platform::callMethod(grid, gridid::AddRow).toLong();
        const tDispositivo& d = gDevices[static_cast<std::size_t>(lngIndice)];
        // A local device without Aut becomes an "INA" row whatever blnSeleccionado says. For rows
        // added by TratarListaDispositivosExistente these are selected devices, because it drops
        // the unselected ones first. A device added by URL does not come here, as no LAN search is
        // expected to find it.
        if (!d.Aut && !d.Remoto) {
            escrever(grid, gridid::CellText, row, kColSelect, Variant("INA"));
            escrever(grid, gridid::CellIcon, row, kColSelect, Variant(kIconeInactivo));
            for (std::int32_t col = kColSelect; col <= kColDescricao; ++col)
                escrever(grid, gridid::CellBackColor, row, col, Variant(kFundoInactivo));
            escrever(grid, gridid::CellText, row, kColRemoto, Variant(""));
        } else {
            escrever(grid, gridid::CellText, row, kColSelect, Variant(blnSeleccionado ? "SIM" : "NAO"));
            escrever(grid, gridid::CellIcon, row, kColSelect, Variant(iconeDaChave(blnSeleccionado ? "CHECK" : "UNCHECK")));
            escrever(grid, gridid::CellText, row, kColRemoto, Variant(blnLocal ? "" : "R"));
        }
        escrever(grid, gridid::CellText, row, kColIP, Variant(strIP));
        // Every later lookup of this row goes through this cell, so it must hold the same MAC as
        // the entry in gDevices.
        escrever(grid, gridid::CellText, row, kColMac, Variant(strMac));
        escrever(grid, gridid::CellText, row, kColTipo, Variant(BuscaDescricaoDeDispositivoPorCodigo(intTipo)));
        escrever(grid, gridid::CellText, row, kColDescricao, Variant(strNome));
        escrever(grid, gridid::CellTextFormat, row, kColSelect, Variant(kFormatoSelect));
        for (std::int32_t col = kColRemoto; col <= kColDescricao; ++col)
            escrever(grid, gridid::CellTextFormat, row, col, Variant(kFormatoCentrado));
    } catch (...) {
        ReportarErro("frmPesquisaDispositivos.AdicionarNovoDispositivoNaLista", "");
    }
}

// Scans the rows from 1 and returns the first whose MAC matches. As no row has number 0, callers
// use 0 as "not on the grid" and test the result directly.
std::int32_t frmPesquisaDispositivos::linhaDoMac(const std::string& strMac) {
    platform::IDispatch& grid = grdDispositivos.object();
    const std::int32_t rows = platform::getProperty(grid, gridid::RowCount).toLong();
    for (std::int32_t row = 1; row <= rows; ++row)
        if (MesmoMAC(texto(grid, row, kColMac), strMac)) return row;
    return 0;
}

bool frmPesquisaDispositivos::VerificarSeJaExisteNaListaGrdDispositivos(const std::string& strMac) {
    try {
        return linhaDoMac(strMac) != 0;
    } catch (...) {
        return false;
    }
}

// Drops the devices that nothing keeps: not selected, not flagged by the search and not added by
// URL. A device with any one of these flags stays, so a ticked device that does not answer remains
// listed.
void frmPesquisaDispositivos::EliminarDispositivosLocaisNaoSelectSemComunicacao() {
    try {
        platform::IDispatch& grid = grdDispositivos.object();
        for (std::size_t i = 1; i <= gDevices.upperBound(); ++i) {
            tDispositivo& d = gDevices[i];
            if (d.Activo || d.Aut || d.Remoto || d.MAC.empty()) continue;
            // The row is looked up by MAC for each device because removing a row renumbers those
            // below it. The graphs are cleared next, and the entry is freed last because both
            // earlier steps need its MAC.
            if (const std::int32_t row = linhaDoMac(d.MAC)) platform::callMethod(grid, gridid::RemoveRow, {Variant(row)});
            // A device dropped from the list takes its graphs along.
            LimparArrayGraficosPasso1(d.MAC);
            libertarEntrada(d);
        }
    } catch (...) {
    }
}

// Brings the grid in line with gDevices: stale devices go first, then each device without a row
// gets one. Rows that already exist are left as they are, so calling this again adds no
// duplicates.
void frmPesquisaDispositivos::TratarListaDispositivosExistente() {
    try {
        EliminarDispositivosLocaisNaoSelectSemComunicacao();
        platform::IDispatch& grid = grdDispositivos.object();
        redesenhar(grid, false);
        for (std::size_t i = 1; i <= gDevices.upperBound(); ++i) {
            const tDispositivo& d = gDevices[i];
            if (d.MAC.empty() || VerificarSeJaExisteNaListaGrdDispositivos(d.MAC)) continue;
            AdicionarNovoDispositivoNaLista(d.IP, d.MAC, d.TipoDispositivo, d.Nome, !d.Remoto, d.Activo,
                                            static_cast<std::int32_t>(i));
        }
        redesenhar(grid, true);
        // After a network update the grid goes back to the device that was changed. The pending
        // MAC is cleared even when no row has it, so that a later call does not move the selection
        // again.
        if (!strMacActualizacaoPendente.empty()) {
            if (const std::int32_t row = linhaDoMac(strMacActualizacaoPendente))
                platform::callMethod(grid, gridid::SelectCell, {Variant(row), Variant(kColRemoto)});
            strMacActualizacaoPendente.clear();
        }
    } catch (...) {
    }
}

// Gives the position, from 0, of the device among the results of the discovery object, or -1 when
// it is not there, when there is no discovery object or when a call fails. Position 0 is a real
// match, so callers must test for >= 0 and not for a non-zero value.
std::int16_t frmPesquisaDispositivos::VerificarSeDispositivoEstaNoSetup(const std::string& strMac) {
    try {
        if (!UdpSetupC) return -1;
        // GetCount returns its number through this argument, which is why it is passed as a
        // variable and read back in the loop.
        Variant count[] = {Variant(std::int32_t{0})};
        platform::invoke(*UdpSetupC, lorvik::dispid::GetCount, DISPATCH_METHOD, count);
        // While the discovery object is busy its count is negative: no result matches.
        for (std::int32_t k = 0; k < count[0].toLong(); ++k) {
            // GetDevice makes result k the current one and puts its return code in the second
            // argument. A code other than 0 skips the result; otherwise the MAC property read
            // below belongs to device k.
            Variant args[] = {Variant(k), Variant(std::int32_t{0})};
            platform::invoke(*UdpSetupC, lorvik::dispid::GetDevice, DISPATCH_METHOD, args);
            if (args[1].toLong() != 0) continue;
            if (MesmoMAC(platform::getProperty(*UdpSetupC, lorvik::dispid::MAC).toString(), strMac))
                return static_cast<std::int16_t>(k);
        }
    } catch (...) {
    }
    return -1;
}

// ---- Selection ------------------------------------------------------------------------------------

void frmPesquisaDispositivos::grdDispositivos_RequestEdit(std::int32_t lRow, std::int32_t lCol, std::int16_t,
                                                          bool& bCancel) {
    // The grid edits no cell itself: only the tick changes, by the rules below.
    bCancel = true;
    try {
        platform::IDispatch& grid = grdDispositivos.object();
        if (lCol != kColSelect) return;
        if (platform::getProperty(grid, gridid::ColKey, {Variant(lCol)}).toString() != "SELECT") return;
        const std::string estado = texto(grid, lRow, kColSelect);
        if (estado != "NAO" && estado != "SIM") return;
        redesenhar(grid, false);
        const std::size_t entrada = entradaDoMac(texto(grid, lRow, kColMac));
        if (estado == "NAO") {
            // The count is taken before the new tick: with two selected devices the third is
            // accepted, and with three the click only shows the message. The refusal does not
            // return early, because redrawing must be switched on again below.
            std::size_t seleccionados = 0;
            for (const tDispositivo& d : gDevices)
                if (d.Activo) ++seleccionados;
            if (seleccionados >= kMaximoSeleccionados) {
                MostrarEstado(kSoTres, kVermelho);
            } else {
                escrever(grid, gridid::CellIcon, lRow, kColSelect, Variant(iconeDaChave("CHECK")));
                escrever(grid, gridid::CellText, lRow, kColSelect, Variant("SIM"));
                // An entry of 0 means that no device in the list has this MAC, so there is no flag
                // to change.
                if (entrada != 0) gDevices[entrada].Activo = true;
            }
        } else {
            escrever(grid, gridid::CellIcon, lRow, kColSelect, Variant(iconeDaChave("UNCHECK")));
            escrever(grid, gridid::CellText, lRow, kColSelect, Variant("NAO"));
            if (entrada != 0) gDevices[entrada].Activo = false;
        }
        redesenhar(grid, true);
    } catch (...) {
        ReportarErro("frmPesquisaDispositivos.grdDispositivos_RequestEdit", "");
    }
}

void frmPesquisaDispositivos::grdDispositivos_SelectionChange(std::int32_t lRow, std::int32_t) {
    try {
        // Hidden before the details load, because carregarDetalhes may put its own message on the
        // status line for the new row.
        EsconderEstado();
        carregarDetalhes(lRow);
    } catch (...) {
        ReportarErro("frmPesquisaDispositivos.grdDispositivos_SelectionChange", "");
    }
}

// Shows the device of a row in the details frame, or the logo when its MAC matches no entry. A
// local device shows all its network fields and can be edited if the last search found it; a
// device added by URL shows only name, address and port, all locked.
void frmPesquisaDispositivos::carregarDetalhes(std::int32_t linha) {
    try {
        const std::size_t entrada = entradaDoMac(texto(grdDispositivos.object(), linha, kColMac));
        if (entrada == 0) {
            mostrarQuadroLogotipo();
            EsconderEstado();
            return;
        }
        const tDispositivo& d = gDevices[entrada];
        mostrarQuadroDetalhes();
        forms::HostedControl* caixas[] = {&txtDevName, &txtDevIP, &txtDevIPMask, &txtDevGateway, &txtDevPort};
        // Both branches below fill the same five boxes from the entry; for a device added by URL
        // the mask and gateway are filled too, although they are hidden.
        const auto preencher = [&] {
            definirTexto(txtDevIP, d.IP);
            definirTexto(txtDevGateway, d.Gateway);
            definirTexto(txtDevIPMask, d.IPmask);
            definirTexto(txtDevName, d.Nome);
            definirTexto(txtDevPort, std::to_string(d.Porta));
        };
        // The same controls serve both kinds of device, so each branch must set every size,
        // position, visibility and lock that the other one changes. Otherwise the layout of the
        // device shown before would remain.
        if (!d.Remoto) {
            txtDevIP.setWidth(1935);
            for (forms::Control* c : {static_cast<forms::Control*>(&lblIPMask), static_cast<forms::Control*>(&txtDevIPMask),
                                      static_cast<forms::Control*>(&lblGateway), static_cast<forms::Control*>(&txtDevGateway)})
                c->setVisible(true);
            lblPort.Move(420, 1665);
            txtDevPort.Move(1530, 1650);
            txtDevPort.setVisible(true);
            preencher();
            FrameDetails(0).setVisible(false);
            // Only whether there is a match matters here, not its position. It decides three
            // things together: whether Update is enabled, whether the red message shows and
            // whether the boxes are unlocked.
            const bool encontrado = VerificarSeDispositivoEstaNoSetup(d.MAC) >= 0;
            cmdUpdate.setEnabled(encontrado);
            if (encontrado) EsconderEstado();
            else MostrarEstado(kPesquisaFalhou, kVermelho);
            for (forms::HostedControl* caixa : caixas) definirBloqueio(*caixa, !encontrado);
        } else {
            txtDevIP.setWidth(5815);
            for (forms::Control* c : {static_cast<forms::Control*>(&lblIPMask), static_cast<forms::Control*>(&txtDevIPMask),
                                      static_cast<forms::Control*>(&lblGateway), static_cast<forms::Control*>(&txtDevGateway)})
                c->setVisible(false);
            // With the mask and gateway hidden, the port moves up: the label from 1665 to 1005 and
            // the box from 1650 to 990, 660 each, so they stay aligned.
            lblPort.Move(420, 1005);
            txtDevPort.Move(1530, 990);
            txtDevPort.setVisible(true);
            for (forms::HostedControl* caixa : caixas) definirBloqueio(*caixa, true);
            preencher();
            FrameDetails(0).setVisible(false);
            cmdUpdate.setEnabled(false);
            EsconderEstado();
        }
    } catch (...) {
        // Loading the details ends silently at a failing step.
    }
}

// ---- Remove and Open in Browser -----------------------------------------------------------------

void frmPesquisaDispositivos::cmdRemove_Click() {
    try {
        if (forms::MsgBox("Do you want to remove the device?", forms::vbYesNo | forms::vbQuestion,
                          platform::App::Title()) != forms::vbYes)
            return;
        platform::IDispatch& grid = grdDispositivos.object();
        const std::int32_t row = platform::getProperty(grid, gridid::SelectedRow).toLong();
        if (const std::size_t entrada = entradaDoMac(texto(grid, row, kColMac))) {
            tDispositivo& d = gDevices[entrada];
            // libertarEntrada leaves the flags alone, so they are cleared here. A freed entry with
            // Activo still set would go on counting towards the limit of three.
            d.Activo = false;
            d.Aut = false;
            // A removed device takes its graphs along.
            LimparArrayGraficosPasso1(d.MAC);
            libertarEntrada(d);
        }
        EsconderEstado();
        redesenhar(grid, false);
        // Runs also when no entry matched, so a row without a device can be removed as well.
        platform::callMethod(grid, gridid::RemoveRow, {Variant(row)});
        redesenhar(grid, true);
        // The details frame still shows the removed device, so the logo takes its place.
        mostrarQuadroLogotipo();
    } catch (...) {
        ReportarErro("frmPesquisaDispositivos.cmdRemove_Click", "");
    }
}

// Opens the page of the selected device through the main window. The port is always appended to
// the address, so port 8080 ends the link with ":8080"; a row without an entry opens nothing.
void frmPesquisaDispositivos::cmdOpenInBrowser_Click() {
    try {
        platform::IDispatch& grid = grdDispositivos.object();
        const std::int32_t row = platform::getProperty(grid, gridid::SelectedRow).toLong();
        const std::size_t entrada = entradaDoMac(texto(grid, row, kColMac));
        if (entrada == 0) return;
        const tDispositivo& d = gDevices[entrada];
        principal().ExecLink(TratarEndereco(d.IP, true) + ":" + std::to_string(d.Porta));
    } catch (...) {
        ReportarErro("frmPesquisaDispositivos.cmdOpenInBrowser_Click", "");
    }
}

}  // namespace lantrix
