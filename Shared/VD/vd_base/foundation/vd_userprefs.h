#pragma once

class VD_Path;

namespace Kovo {

// The current user's preferences folder: the maker's folder "Vardel" and the application's
// folder under the user's configuration folder (XDG), created when missing; the application's
// own folder when the user has no configuration folder.
VD_Path UserPrefsDir();

} // namespace Kovo
