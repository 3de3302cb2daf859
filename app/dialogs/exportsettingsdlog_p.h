#pragma once

#include "dialogs/exportsettingsdlog.h"

// The folder chooser in use: the one a test set, else the system's.
ExportSettingsDlog::FolderChooser EsdActiveFolderChooser();
