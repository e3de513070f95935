// Procedures of the main window that other parts of the program build, called from the window's
// life here: each does nothing until its part exists, and then moves to that part's file.
//
//   | procedure                          | what it will do                                        |
//   |------------------------------------|--------------------------------------------------------|
//   | createImages, createButtons,       | the toolbar's image list and the command bars         |
//   | createCommandBars,                 | "TOOLBAR" and "STATUS" with their buttons, then the    |
//   | terminarBarrasDeComandos           | bars' finishing settings and redraw                    |
//   | esvaziarGraficos                   | the graph list Graficos back to position 0 only        |
//   |                                    | (its graph controls unloaded)                          |
//   | ajustarLarguraGraficos             | every graph control GraphCtl(1..) as wide as the panel |
//   | AdicionarGraficoDaLista            | a stored graph: records it in Graficos now; its graph  |
//   |                                    | control and the panel's fit test come with the panel   |
//   | RedrawGraficos                     | every graph control drawn again                        |
#include "core/GraphList.h"
#include "mainwindow/frmMain.h"

namespace lantrix {

void frmMain::createImages() {}
void frmMain::createButtons() {}
void frmMain::createCommandBars() {}
void frmMain::terminarBarrasDeComandos() {}
void frmMain::esvaziarGraficos() { Graficos.clear(); }
void frmMain::ajustarLarguraGraficos(float) {}
void frmMain::AdicionarGraficoDaLista(std::int32_t posicao, std::int32_t tipo, std::int32_t unidade,
                                      const std::string& id, const std::string& nome) {
    try {
        AcrescentarRegistoGraficoDaLista(posicao, tipo, unidade, id, nome);
    } catch (...) {
    }
}
void frmMain::RedrawGraficos() {}

}  // namespace lantrix
