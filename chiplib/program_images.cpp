#include "chiplib/program_images.h"

#include "chiplib/main_window_state.h"

int LoadFpgaFiles(MainWindowState&, const std::string&, const std::string&, const std::string&,
                  const std::string&) {
    return 0;
}
