#pragma once

// Called first by every VD_App::Quit: an upper layer closes its windows there (the script
// console).
void SetAppQuitHook(void (*hook)());
