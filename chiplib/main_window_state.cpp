/*
 * Storage for the two process-wide step flags; both start at 0.
 */
#include "chiplib/main_window_state.h"

uint32_t ProgramStepBusy = 0;
uint32_t ConfirmStepBusy = 0;
