#pragma once

#include "dialogs/export/exportsettingsdlog.h"

// The folder chooser in use: the one a test set, else the system's.
ExportSettingsDlog::FolderChooser EsdActiveFolderChooser();
