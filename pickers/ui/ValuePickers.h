// Registers the openers of the value pickers built here with the record
// editor's table of openers (worksheet/ui/PickerCalls.h). Each opener makes
// its window once, sets the window's fields from the call, shows it with
// ShowModalForKeyboard and copies the results back after OK.
#pragma once

void RegisterValuePickers();
