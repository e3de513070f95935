// Procedures of the main window that other parts of the program build, called from the window's
// life here: each does nothing until its part exists, and then moves to that part's file.
//
//   | procedure                          | what it will do                                        |
//   |------------------------------------|--------------------------------------------------------|
//   | createImages, createButtons,       | the toolbar's image list and the command bars         |
//   | createCommandBars,                 | "TOOLBAR" and "STATUS" with their buttons, then the    |
//   | terminarBarrasDeComandos           | bars' finishing settings and redraw                    |
#include "mainwindow/frmMain.h"

namespace lantrix {

void frmMain::createImages() {}
void frmMain::createButtons() {}
void frmMain::createCommandBars() {}
void frmMain::terminarBarrasDeComandos() {}

}  // namespace lantrix
