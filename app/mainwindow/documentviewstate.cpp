#include "mainwindow/documentviewstate.h"

#include <ctime>

DocumentViewState::DocumentViewState()
    : addedTime(static_cast<int64_t>(std::time(nullptr)))
{
}
