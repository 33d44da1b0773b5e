// Settings of the main window in History_1.ini: the restore at the first showing and the exit's writes.
#include "ui/main_form.h"

void TMainForm::SaveExitSettings(const std::string&) {}
void TMainForm::WriteLoadFileHistory() {}
