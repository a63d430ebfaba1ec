// The program's one top-level procedure, the main window. It starts
// the program in a fixed order (clipboard emptied, setting read, about
// window, tables opened, tree filled, window shown, tray procedure
// installed), runs the main window's event loop and, whenever that loop
// ends, gives the tables back and puts the previous window procedure back
// before the window closes.
#pragma once

namespace vellico::app {

void mainProcedure();

}  // namespace vellico::app
