// Tolvaren: the QX-37 NAND flash programmer's desktop program.
#include "ui/startup.h"

int main(int argc, char** argv) { return WinMain(argc, argv); }
